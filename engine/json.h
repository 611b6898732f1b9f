// The one JSON writer of the game: the QA port's dumps and the game-state line. Objects are
// flat and written field by field in the order given; whatever a string holds, the line stays
// valid JSON and valid UTF-8, and a float is written in its shortest exact form.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// A JSON string literal, quotes included; control characters and invalid UTF-8 bytes are
// escaped (the latter as U+FFFD), so a label's text can never break a line.
std::string JsonString(std::string_view text);
// The shortest text that reads back as the same float; -0 is 0, and NaN and infinity (which
// JSON lacks) are null.
std::string JsonNumber(float value);
// An array of numbers, each as JsonNumber writes it.
std::string JsonNumbers(std::initializer_list<float> values);
// A number with exactly `decimals` decimals (durations in milliseconds); 0 when not finite.
std::string JsonFixed(double value, int decimals);

class JsonObject {
public:
    JsonObject& add(std::string_view name, std::string_view text) {
        return raw(name, JsonString(text));
    }
    JsonObject& add(std::string_view name, const char* text) { return raw(name, JsonString(text)); }
    JsonObject& add(std::string_view name, bool value) {
        return raw(name, value ? "true" : "false");
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonObject& add(std::string_view name, T value) {
        return raw(name, std::to_string(value));
    }
    JsonObject& add(std::string_view name, float value) { return raw(name, JsonNumber(value)); }
    JsonObject& addNull(std::string_view name) { return raw(name, "null"); }
    // A string, or null when there is none.
    template <class Text>
    JsonObject& addOrNull(std::string_view name, const Text& text, bool present) {
        return present ? add(name, std::string_view(text)) : addNull(name);
    }
    // A value already written as JSON (an array, a fixed-point number).
    JsonObject& raw(std::string_view name, std::string_view json);

    // The object, braces included: "{}" when it has no field.
    std::string str() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

}  // namespace engine

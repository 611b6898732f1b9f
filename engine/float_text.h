// The shortest decimal text of a float that reads back as the same float, as the dumps and
// the game-state JSON write numbers.
#pragma once

#include <string>

namespace engine {

// A finite `value` only; the callers decide what stands for NaN and infinity. std::to_chars
// where the standard library has it for floats, else PortableShortestFloatText.
std::string ShortestFloatText(float value);

// The same text as std::to_chars gives, from printf alone: for standard libraries without a
// float to_chars (the browser build's).
std::string PortableShortestFloatText(float value);

}  // namespace engine

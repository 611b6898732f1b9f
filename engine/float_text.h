// The shortest decimal text of a float that reads back as the same float, as the dumps and
// the game-state JSON write numbers.
#pragma once

#include <string>

namespace engine {

// A finite `value` only; the callers decide what stands for NaN and infinity.
std::string ShortestFloatText(float value);

}  // namespace engine

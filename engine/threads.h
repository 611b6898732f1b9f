// Whether this build can start a thread. The browser build has one thread only (a std::thread
// there aborts), so the few places that hand work to another thread do it on their own.
#pragma once

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace engine

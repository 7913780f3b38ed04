#pragma once

// What a parent process sees of a child that ended with std::exit(-1), as
// the routines do on a bad order: POSIX hands on the low eight bits of the
// status (255), Windows the whole int.
#ifdef _WIN32
inline constexpr int kExitStatusOfMinusOne = -1;
#else
inline constexpr int kExitStatusOfMinusOne = 255;
#endif

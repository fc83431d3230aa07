#pragma once
// The program's version: the about box shows it and --version prints it.

namespace fs {

inline constexpr const char* kProgramVersion = "4.6(2)";

}  // namespace fs

#pragma once

namespace nobaru {

// The main window's caption, also what --version prints; the number is the project's.
inline constexpr const char* kProgramCaption = "のばる  Ver." NOBARU_VERSION;

}  // namespace nobaru

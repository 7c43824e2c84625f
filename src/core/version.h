#pragma once

namespace nobaru {

// The main window's caption, also what --version prints; the number is the project's.
inline constexpr const char* kProgramCaption = "のばる  Ver." NOBARU_VERSION;

// The desktop id: the name of the desktop entry, the metainfo, the icon and the installed
// data folder.
inline constexpr const char* kAppId = NOBARU_APP_ID;

}  // namespace nobaru

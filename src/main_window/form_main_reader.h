#pragma once

// The rules of the main window's reader wiring that need no window: when a thread page is
// moved to where the reader left off, and which page a board's answer to a post names.

#include <optional>
#include <string>
#include <vector>

namespace nobaru::main_window {

// What the page's script tells of the document it found comments in.
struct PageVisit {
  bool again = false;        // the same document as before, come back to from the history
  std::string navigation;    // "navigate", "reload", "back_forward", …
  bool fragment = false;     // its address points into the page ("#c5")
};

// The page is moved to its open position only on a fresh arrival: a page come back to
// keeps the position the reader left, and an address with "#…" goes where it points.
bool OpenJumps(const PageVisit& visit);

// The new marks are replaced only on a fresh arrival; a page come back to keeps its own.
bool ReplacesMarks(const PageVisit& visit);

// The board's answer to a post names the thread's page with its new count: the first
// link that is a page of `thread` in the board; nothing when the answer has none (the
// board refused the post).
std::optional<std::string> PostedThreadPage(const std::vector<std::string>& links,
                                            const std::string& board_base_url,
                                            const std::string& thread);

// The local path a "file://" address names (its escapes undone); nothing for any other.
std::optional<std::string> PathOfFileUri(const std::string& uri);

// The status line after the "n"/"p" keys.
std::string JumpStatus(bool found, int direction, int index, int count);

// The status line without the "新着 N 件" it begins with: a newer count takes its place.
std::string WithoutNewsCount(const std::string& line);

}  // namespace nobaru::main_window

#pragma once

// The comment form the client writes for the open thread ("comment.htm"): it posts
// straight to the board's comment script with the user's identity already filled in.

#include <string>
#include <string_view>

namespace nobaru::board {

// The page's name in the program folder.
inline constexpr std::string_view kCommentFormFileName = "comment.htm";

// The text whose presence in a page shows that comments can be posted to it.
inline constexpr std::string_view kPostMarker = "投稿番号";

bool HasPostMarker(std::string_view body);

struct CommentFormFields {
  std::string board_base_url;
  std::string room;    // para0
  std::string thread;  // bbs_number
  std::string handle;
  std::string pass;
  std::string mail;
  std::string homepage;
};

// The page as one line of UTF-8 text, without its line end. Every value is
// HTML-escaped, so a quote in a name is posted as typed and nothing taken from an
// address can add markup to the page.
std::string CommentFormPage(const CommentFormFields& fields);

// Writes the page to `path` as one CP932 line with CR LF, characters outside CP932 as
// numeric references, readable by the user alone (it holds the deletion password).
// Replaces the file atomically; throws Failure and leaves the old file when it cannot.
void WriteCommentForm(const std::string& path, const CommentFormFields& fields);

}  // namespace nobaru::board

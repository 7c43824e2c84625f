#pragma once

// The rules of the tools in the strip between the panes: what the copy button puts on
// the clipboard, what the quote button makes of the clipboard text, and which page
// "表示" opens. Pure functions over UTF-8 text; positions are counted in characters.

#include <string>
#include <string_view>

namespace nobaru::board {

// The address to copy for the page shown at `location_url`: empty while the local
// thread list ("wb1.htm") is shown; a link page "…NNNNNN_slink_CCCCCC.html" becomes the
// page of its thread, "…NNNNNN" + the seven characters after "_slink" + ".html".
std::string CopyUrlText(std::string_view location_url);

// Each line of `text` as CR ">>" line. CR LF or a lone CR ends a line, a lone LF stays
// inside it; the text counts as ended by one more line end, so a text that ends with a
// line end gets an empty last quoted line, and an empty text gives CR ">>".
std::string QuoteText(std::string_view text);

// The thread `number` of room kunedo, the number taken as typed.
std::string KunedoThreadUrl(std::string_view board_base_url, std::string_view number);

}  // namespace nobaru::board

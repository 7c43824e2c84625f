#pragma once

// What the client reads from a thread list as the pane shows it ("wb1.htm"): its links and
// the text around them. The board's markup is not ours: nothing here relies on more than
// tags, their href attributes and the text between them.

#include <string>
#include <string_view>
#include <vector>

namespace nobaru::board {

// The address in every href attribute of the page, in order, with the character references
// a browser would resolve in it (&amp; &quot; &lt; &gt; &#N; &#xN;) resolved.
std::vector<std::string> LinkAddresses(std::string_view page);

// A link (an "a" element with an href) and the text around it.
struct ListLink {
  std::string href;  // as LinkAddresses reads it
  std::string text;  // the link's text: tags dropped, references resolved, blanks folded
  // The first date and time ("2026/12/01 10:00", seconds and a weekday in brackets
  // allowed) in the text after the link and before the next one, as
  // "yyyy/mm/dd hh:mm:ss"; empty when there is none.
  std::string stamp;
  bool operator==(const ListLink&) const = default;
};

// The page's links in order. Comments, and the text of scripts and style sheets, are
// no text of the page.
std::vector<ListLink> ListLinks(std::string_view page);

}  // namespace nobaru::board

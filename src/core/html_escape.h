#pragma once

#include <string>
#include <string_view>

namespace nobaru {

// Escapes the five characters that can end an attribute value or open markup:
// & < > " ' become &amp; &lt; &gt; &quot; &#39;. Everything else is kept as it is.
std::string HtmlEscape(std::string_view text);

}  // namespace nobaru

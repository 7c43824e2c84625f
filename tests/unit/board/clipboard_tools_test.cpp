#include "board/clipboard_tools.h"

#include <gtest/gtest.h>

#include <string>

namespace nobaru::board {
namespace {

struct Case {
  std::string in, out;
};

TEST(CopyUrlText, Table) {
  const std::string t = "http://127.0.0.1:8931/tabeno/";
  const Case cases[] = {
      // The local list: nothing worth copying.
      {"file:///home/u/.local/share/nobaru/wb1.htm", ""},
      // An ordinary page stays as it is.
      {t + "012345_12.html", t + "012345_12.html"},
      {"http://127.0.0.1:8932/help/index.htm", "http://127.0.0.1:8932/help/index.htm"},
      // A link page becomes the page of its thread.
      {t + "012345_slink_000003.html", t + "012345_000003.html"},
      // Fewer than seven characters after "_slink": all of them.
      {t + "012345_slink_03", t + "012345_03.html"},
      {t + "012345_slink", t + "012345.html"},
      // Whatever follows the seven characters is dropped.
      {t + "012345_slink_000003.html#c3?x=_slink", t + "012345_000003.html"},
      // Only the first "_slink" counts; "wb1.htm" anywhere after the first character wins.
      {t + "_slink_1234567_slink_9", t + "_123456.html"},
      {t + "012345_slink_000003.html?from=wb1.htm", ""},
      // Found only after the first character.
      {"wb1.htm", "wb1.htm"},
      {"_slinkabc", "_slinkabc"},
      // Characters, not bytes.
      {"file:///ホーム/板_slink_あいうえおかきくけ", "file:///ホーム/板_あいうえおか.html"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyUrlText(c.in), c.out) << c.in;
}

TEST(QuoteText, Table) {
  const Case cases[] = {
      {"一行目\r\n二行目", "\r>>一行目\r>>二行目"},
      {"一行目\r\n二行目\r\n", "\r>>一行目\r>>二行目\r>>"},
      {"", "\r>>"},
      {"\r\n", "\r>>\r>>"},
      // A lone CR ends a line; a lone LF stays inside it.
      {"a\rb", "\r>>a\r>>b"},
      {"a\r", "\r>>a\r>>"},
      {"a\nb\nc", "\r>>a\nb\nc"},
      {"a\n", "\r>>a\n"},
      {"a\r\r\nb", "\r>>a\r>>\r>>b"},
      {"\n\r\n", "\r>>\n\r>>"},
      // Characters outside CP932 come through.
      {"😀 ♪ 丂\r\nΩ", "\r>>😀 ♪ 丂\r>>Ω"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(c.in), c.out) << c.in;
}

TEST(KunedoThreadUrl, TakesTheNumberAsTyped) {
  const std::string base = "http://127.0.0.1:8931/";
  EXPECT_EQ(KunedoThreadUrl(base, "012345"), base + "kunedo/012345.html");
  EXPECT_EQ(KunedoThreadUrl(base, ""), base + "kunedo/.html");
  EXPECT_EQ(KunedoThreadUrl(base, " 12 "), base + "kunedo/ 12 .html");
}

}  // namespace
}  // namespace nobaru::board

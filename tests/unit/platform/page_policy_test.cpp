/*
 * Only file: URLs, matched without regard to case, are treated as the program's own local pages
 * with no scripts of their own; anything else runs its own scripts.
 */
#include "platform/page_policy.h"

#include <gtest/gtest.h>

namespace nobaru::platform {
namespace {

TEST(PagePolicy, OnlyTheClientsLocalPagesRunNoScriptsOfTheirOwn) {
  for (const char* own : {"file:///home/u/.local/share/nobaru/wb1.htm", "FILE:///tmp/comment.htm",
                          "file:wb1.htm"})
    EXPECT_FALSE(RunsOwnScripts(own)) << own;
  // Empty text, a bare "fil" and a file: URL buried in a query all count as web pages.
  for (const char* web : {"http://127.0.0.1:8931/kunedo/012010_7.html", "https://board.test/",
                          "about:blank", "", "fil", "http://x.test/?u=file:///etc"})
    EXPECT_TRUE(RunsOwnScripts(web)) << web;
}

}  // namespace
}  // namespace nobaru::platform

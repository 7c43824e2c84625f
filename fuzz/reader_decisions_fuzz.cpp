// Any message from a page: the decisions are "" or JSON that reads back, carry no "<",
// and name only comments the message held. Also: any text quoted as JSON reads back.
#include <set>
#include <string>

#include "fuzz_support.h"
#include "reader/json.h"
#include "reader/thread_decisions.h"

using namespace nobaru;
using namespace nobaru::reader;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);
  const std::string text = fuzz::AsText(in);
  const auto quoted = ParseJson(JsonQuote(in));
  Check(quoted && quoted->AsString() == text, "a quoted text reads back", in);
  Check(JsonQuote(in).find_first_of("<>&") == std::string::npos, "quoted text cannot close a script");

  HideList hide;
  hide.words = {"ng", "ＮＧ語"};
  hide.names = {"荒らし"};
  const ReadState read{size % 2 == 0, static_cast<int>(size % 40)};
  const std::string json(in);
  const std::string decided = DecideThread(json, read, hide, {3, 5});
  const auto message = ParseCommentsMessage(json);
  if (!message || message->comments.empty()) {
    Check(decided.empty(), "no comments, no decisions");
    return 0;
  }
  Check(decided.find('<') == std::string::npos, "decisions carry no markup");
  const auto d = ParseJson(decided);
  Check(d && d->IsObject(), "decisions are JSON", decided);
  std::set<int> on_page;
  for (const Comment& c : message->comments) on_page.insert(c.no);
  auto on = [&](const JsonValue& v) {
    const auto n = v.AsInteger(1, kMaxCommentNumber);
    return n && on_page.contains(static_cast<int>(*n));
  };
  for (const char* key : {"new", "own"})
    for (const JsonValue& v : d->Find(key)->AsArray()) Check(on(v), "marks are for comments on the page", key);
  for (const JsonValue& h : d->Find("hidden")->AsArray()) Check(on(*h.Find("no")), "hidden comments are on the page");
  for (const JsonValue& a : d->Find("anchors")->AsArray()) Check(on(*a.Find("no")), "anchors are in comments on the page");
  const JsonValue* open = d->Find("open");
  Check(on(*open->Find("no")), "the page opens at one of its comments");
  Check(ParseJson(DecideHidden(json, hide))->Find("hidden")->AsArray().size() ==
            d->Find("hidden")->AsArray().size(),
        "the hidden list alone agrees");
  return 0;
}

// Any message from a page: it is a message or none; one of comments reads back as written,
// and the model's decisions for it are JSON that carries no "<" and names only comments the
// message held (placed once each, after one on the page). Also: any text quoted as JSON
// reads back.
#include <set>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "reader/json.h"
#include "reader/page_protocol.h"
#include "reader/thread_model.h"

using namespace nobaru;
using namespace nobaru::reader;
using nobaru::fuzz::Check;

// The page_protocol checks below are reached only by inputs that parse as a comments message, so
// most inputs exercise just the JSON quoting checks at the top.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);
  const std::string text = fuzz::AsText(in);
  // The quoted input is compared with fuzz::AsText of the input rather than with the raw bytes, so
  // quoting is judged against the text form of the data.
  const auto quoted = ParseJson(JsonQuote(in));
  Check(quoted && quoted->AsString() == text, "a quoted text reads back", in);
  // No "<", ">" or "&" may appear in the quoted form, so it can sit inside a script element
  // without ending it.
  Check(JsonQuote(in).find_first_of("<>&") == std::string::npos, "quoted text cannot close a script");

  const auto message = protocol::Parse(std::string(in));
  // Parse yields an optional variant; a failed parse or any other kind of message ends the run
  // here with 0.
  const auto* comments = message ? std::get_if<protocol::ReaderComments>(&*message) : nullptr;
  if (!comments) return 0;
  // Writing the comments and parsing them again must give the same kind of message with an equal
  // comment list.
  const auto again = protocol::Parse(protocol::Write(*comments));
  Check(again && std::get<protocol::ReaderComments>(*again).comments == comments->comments,
        "comments read back as written");

  HideList hide;
  hide.words = {"ng", "ＮＧ語"};
  hide.names = {"荒らし"};
  // The options are derived from the input size so both flag values and forty numbers get tried;
  // for example, size 43 gives {false, 3}.
  ThreadModel model({size % 2 == 0, static_cast<int>(size % 40)}, {3, 5}, 0, hide);
  // The comments are split in two, the first half for Load and the rest for Append; five comments
  // give two and three, and none gives two empty halves.
  const std::size_t half = comments->comments.size() / 2;
  std::vector<Comment> first(comments->comments.begin(), comments->comments.begin() + static_cast<long>(half));
  std::vector<Comment> rest(comments->comments.begin() + static_cast<long>(half), comments->comments.end());
  std::set<int> held;
  // Numbers are collected in a set, so a number repeated in the message counts once, which is what
  // the Count check at the end expects.
  for (const Comment& c : comments->comments) held.insert(c.no);
  std::set<int> on_page;
  // The lambda shares on_page across both deltas, so a comment placed by Load may not be placed
  // again by Append, and later placements may follow earlier ones.
  const auto check = [&](const ThreadDelta& d) {
    const std::string json = DeltaJson(d);
    Check(json.find('<') == std::string::npos, "decisions carry no markup");
    Check(ParseJson(json).has_value(), "decisions are JSON", json);
    for (const Placement& p : d.added) {
      Check(held.contains(p.no) && !on_page.contains(p.no), "placed once, and only what came");
      Check(p.after == 0 || on_page.contains(p.after), "placed after a comment on the page");
      on_page.insert(p.no);
    }
    for (const HiddenComment& h : d.hide) Check(on_page.contains(h.no), "hidden comments are on the page");
    for (int n : d.fresh) Check(on_page.contains(n), "new marks are for comments on the page");
    for (const auto& [no, r] : d.replies) {
      Check(on_page.contains(no), "replies are counted on the page");
      Check(r.from.size() <= static_cast<std::size_t>(kPopupComments) && r.count >= static_cast<int>(r.from.size()),
            "a popup's list is bounded");
    }
    if (d.open) Check(on_page.contains(d.open->no), "the page opens at one of its comments");
  };
  // The loaded comments count as already on the page when Load's delta is checked.
  for (const Comment& c : first) on_page.insert(c.no);
  check(model.Load(first, true));
  check(model.Append(rest));
  Check(model.Count() == held.size(), "the model holds every comment once");
  return 0;
}

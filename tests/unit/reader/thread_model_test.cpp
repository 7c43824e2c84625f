#include "reader/thread_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "reader/json.h"

namespace nobaru::reader {
namespace {

Comment C(int no, std::string text, std::string name = "名無し") {
  return {no, "投稿番号 " + std::to_string(no) + "　" + name + "　2026/12/01", std::move(text)};
}

std::vector<Comment> Plain(int from, int to) {
  std::vector<Comment> v;
  for (int n = from; n <= to; ++n) v.push_back(C(n, "本文"));
  return v;
}

TEST(ThreadModel, APageGetsItsDecisions) {
  HideList hide;
  hide.words = {"ＮＧ"};
  hide.names = {"荒らし"};
  ThreadModel model({true, 2}, {3, 40}, 0, hide);
  const ThreadDelta d = model.Load({C(1, "はじめ", "太郎"), C(2, ">>1 <script>\"x\"", "荒らし"),
                                    C(3, "😀>>1,2 と >>9", "花子"), C(4, "ng word", "次郎")},
                                   true);
  EXPECT_EQ(DeltaJson(d),
            R"({"open":{"mode":"first-unread","no":4},"added":[],)"
            R"("anchors":[{"no":2,"spans":[{"start":0,"end":3,"targets":[1]}]},)"
            R"({"no":3,"spans":[{"start":2,"end":7,"targets":[1,2]},{"start":10,"end":13,"targets":[9]}]}],)"
            R"("replies":{"1":{"count":2,"from":[2,3]},"2":{"count":1,"from":[3]}},)"
            R"("hide":[{"no":2,"why":"非表示（NG名: 荒らし）"},{"no":4,"why":"非表示（NG語: ＮＧ）"}],)"
            R"("show":[],"fresh":[4],"own":[3]})");
  EXPECT_EQ(model.NewCount(), 1);
  // 9 is quoted before it is here.
  EXPECT_EQ(model.QuotedBy(9), std::vector<int>{3});
  // Page text goes back only as escaped strings.
  EXPECT_EQ(DeltaJson(d).find('<'), std::string::npos);
}

TEST(ThreadModel, WhereAPageInPartsOpensIsDecidedOnceAndAsSoonAsItIsKnown) {
  struct Case {
    const char* what;
    ReadState read;
    std::vector<int> own;
    int open_at;
    int decided_in_part;  // 1..3; 0: never
    OpenAt expected;
  } cases[] = {
      {"never read: at once", {false, 0}, {}, 0, 1, {OpenMode::Top, 1}},
      {"the first unread in the second part", {true, 14}, {}, 0, 2, {OpenMode::FirstUnread, 15}},
      {"nothing new: known at the end", {true, 30}, {}, 0, 3, {OpenMode::LastRead, 30}},
      {"only own after the count", {true, 28}, {29, 30}, 0, 3, {OpenMode::LastRead, 28}},
      {"the comment just posted, once here", {true, 5}, {25}, 25, 3, {OpenMode::Own, 25}},
      {"a posted comment the page lacks", {true, 5}, {}, 45, 3, {OpenMode::FirstUnread, 6}},
  };
  for (const Case& c : cases) {
    ThreadModel model(c.read, c.own, c.open_at, {});
    int part = 0;
    for (const auto& [from, to] : {std::pair{1, 10}, {11, 20}, {21, 30}}) {
      ++part;
      const ThreadDelta d = model.Load(Plain(from, to), to == 30);
      if (part == c.decided_in_part) {
        ASSERT_TRUE(d.open) << c.what;
        EXPECT_EQ(*d.open, c.expected) << c.what;
      } else {
        EXPECT_FALSE(d.open) << c.what << ", part " << part;
      }
    }
    EXPECT_EQ(model.Opened(), c.expected) << c.what;
  }
}

TEST(ThreadModel, AppendPlacesWhatIsNewAndRaisesTheRepliesOfWhatItQuotes) {
  ThreadModel model({true, 3}, {6}, 0, {});
  model.Load({C(1, "a"), C(2, ">>7 まだ"), C(3, "b")}, true);
  const ThreadDelta d = model.Append({C(3, "again"), C(5, ">>1"), C(4, ">>1,3"), C(5, "twice"),
                                      C(7, "here"), C(6, ">>1")});
  EXPECT_EQ(d.added, (std::vector<Placement>{{5, 3}, {4, 3}, {7, 5}, {6, 5}}));
  // 1 gains three replies; 3 one; 7 arrives already quoted by 2.
  EXPECT_EQ(d.replies.at(1), (Replies{3, {4, 5, 6}}));
  EXPECT_EQ(d.replies.at(3), (Replies{1, {4}}));
  EXPECT_EQ(d.replies.at(7), (Replies{1, {2}}));
  EXPECT_EQ(d.fresh, (std::vector<int>{5, 4, 7}));  // 6 is the reader's own
  EXPECT_EQ(d.own, std::vector<int>{6});
  EXPECT_EQ(model.Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(model.Append({C(2, "x"), C(0, "no"), C(100000, "too far")}).Empty());
}

// One line "ここから新着" per page: it moves to a new part only once the reader has seen
// everything before it; the reader's own comments do not begin a new part.
TEST(ThreadModel, TheNewsLineStaysWhereTheUnseenPartBegins) {
  ThreadModel model({true, 10}, {13}, 0, {});
  model.Load(Plain(1, 10), true);
  EXPECT_EQ(model.SeenUpTo(), 10);  // what the page came with
  EXPECT_EQ(model.Append({C(12, "b"), C(11, "a")}).news_line, 11);
  // 11 and 12 not seen yet: the new part still begins at 11.
  EXPECT_EQ(model.Append({C(13, "mine"), C(14, "c")}).news_line, 0);
  EXPECT_EQ(model.NewsLine(), 11);
  EXPECT_TRUE(model.Seen(12));
  EXPECT_FALSE(model.Seen(12));
  // Seen up to 12 only: 13 and 14 are still unseen, the line stays.
  EXPECT_EQ(model.Append({C(15, "d")}).news_line, 0);
  EXPECT_TRUE(model.Seen(99));  // no further than the last comment
  EXPECT_EQ(model.SeenUpTo(), 15);
  // All seen: the next part gets the line, past the reader's own comment.
  EXPECT_EQ(model.Append({C(16, "f"), C(17, "e")}).news_line, 16);
  ThreadModel own_only({true, 10}, {11}, 0, {});
  own_only.Load(Plain(1, 10), true);
  EXPECT_EQ(own_only.Append({C(11, "mine")}).news_line, 0);
}

TEST(ThreadModel, AChangedHiddenListGivesOnlyTheCommentsWhoseStateChanged) {
  HideList hide;
  hide.words = {"雨"};
  ThreadModel model({false, 0}, {}, 0, hide);
  model.Load({C(1, "雨です"), C(2, "晴れ", "ﾀﾛｳ"), C(3, "雨と晴れ"), C(4, "くもり")}, true);
  hide.words = {"晴れ", "雨"};
  ThreadDelta d = model.ChangeHideList(hide);
  // 3 now names 晴れ first: its reason changed.
  EXPECT_EQ(d.hide, (std::vector<HiddenComment>{{2, "非表示（NG語: 晴れ）"}, {3, "非表示（NG語: 晴れ）"}}));
  EXPECT_TRUE(d.show.empty());
  hide.words = {};
  hide.names = {"タロウ"};  // the half-width name is the same name
  d = model.ChangeHideList(hide);
  EXPECT_EQ(d.hide, (std::vector<HiddenComment>{{2, "非表示（NG名: タロウ）"}}));
  EXPECT_EQ(d.show, (std::vector<int>{1, 3}));
  EXPECT_TRUE(model.ChangeHideList(hide).Empty());
}

// One post of 5,000 ">>1" or one comment quoted by thousands: what goes to the page stays
// small.
TEST(ThreadModel, WhatAnyCommentCostsThePageIsBounded) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += ">>1 ";
  ThreadModel model({false, 0}, {}, 0, {});
  std::vector<Comment> comments = {C(1, "start"), C(2, flood)};
  for (int n = 3; n <= 3000; ++n) comments.push_back(C(n, ">>1"));
  const ThreadDelta d = model.Load(comments, true);
  ASSERT_GE(d.anchors.size(), 1u);
  EXPECT_EQ(d.anchors[0].anchors.size(), kAnchorsPerComment);
  EXPECT_EQ(d.replies.at(1).count, 2999);
  EXPECT_EQ(d.replies.at(1).from.size(), static_cast<std::size_t>(kPopupComments));
  EXPECT_LT(DeltaJson(d).size(), 300000u);
}

// ---- random growth, pauses, reloads, going back and forth, hidden-list changes ----------

// The page as its script keeps it, changed only by decisions.
struct FakePage {
  std::vector<int> shown;
  std::set<int> folded, fresh;
  std::map<int, int> replies;

  void Apply(const ThreadDelta& d) {
    for (const Placement& p : d.added) {
      ASSERT_EQ(std::count(shown.begin(), shown.end(), p.no), 0) << p.no << " placed twice";
      auto at = shown.begin();
      if (p.after) {
        at = std::find(shown.begin(), shown.end(), p.after);
        ASSERT_NE(at, shown.end()) << p.no << " placed after " << p.after << ", not on the page";
        ++at;
      }
      shown.insert(at, p.no);
    }
    const auto on = [&](int no) { return std::count(shown.begin(), shown.end(), no) == 1; };
    for (const HiddenComment& h : d.hide) {
      EXPECT_TRUE(on(h.no)) << h.no;
      folded.insert(h.no);
    }
    for (int no : d.show) {
      EXPECT_TRUE(folded.contains(no)) << no << " shown, but not folded";
      folded.erase(no);
    }
    for (int no : d.fresh) fresh.insert(no);
    for (const auto& [no, r] : d.replies) {
      EXPECT_TRUE(on(no)) << no;
      replies[no] = r.count;
    }
  }
};

TEST(ThreadModel, RandomGrowthReloadsAndHiddenListChangesKeepEveryCommentOnceInOrder) {
  const std::vector<std::string> words = {"雨", "晴れ", "ｽﾊﾟﾑ", "スパム", "ABC", "〜"};
  const std::vector<std::string> names = {"太郎", "ﾀﾛｳ", "花子"};
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Comment> board;  // board[i] is comment i + 1
    const auto grow = [&](int k) {
      for (int i = 0; i < k; ++i) {
        const int no = static_cast<int>(board.size()) + 1;
        std::string text = words[pick(static_cast<int>(words.size()))];
        for (int q = pick(3); q > 0; --q) text += " >>" + std::to_string(1 + pick(no + 10));
        if (pick(4) == 0) text += " ＞＞" + std::to_string(1 + pick(no));
        board.push_back(C(no, text, names[pick(static_cast<int>(names.size()))]));
      }
    };
    HideList hide;
    int read = 0;
    grow(1 + pick(30));
    FakePage page;
    std::unique_ptr<ThreadModel> model;
    // A fresh page of the board as it is now, handed over in parts.
    const auto reload = [&] {
      page = FakePage{};
      page.shown.clear();
      for (const Comment& c : board) page.shown.push_back(c.no);
      model = std::make_unique<ThreadModel>(ReadState{read > 0, read}, std::vector<int>{}, 0, hide);
      for (std::size_t from = 0; from < board.size();) {
        const std::size_t to = std::min(board.size(), from + 1 + pick(20));
        page.Apply(model->Load({board.begin() + static_cast<long>(from), board.begin() + static_cast<long>(to)},
                               to == board.size()));
        from = to;
      }
      read = static_cast<int>(board.size());
    };
    reload();
    for (int step = 0; step < 150; ++step) {
      switch (pick(10)) {
        case 0: case 1: case 2:  // the board grows
          grow(pick(6));
          break;
        case 3: case 4: case 5: {  // a check: a copy of the board, maybe older, maybe with
                                   // comments the page has
          const std::size_t upto = board.size() - static_cast<std::size_t>(pick(3)) % (board.size() + 1);
          std::vector<Comment> staged;
          for (std::size_t i = 0; i < upto; ++i)
            if (!std::count(page.shown.begin(), page.shown.end(), board[i].no) || pick(8) == 0)
              staged.push_back(board[i]);
          page.Apply(model->Append(staged));
          break;
        }
        case 6:  // a pause: nothing is asked
          break;
        case 7:  // 更新
          reload();
          break;
        case 8: {  // 戻る and 進む: the page comes back as it was left, and is read again
          model = std::make_unique<ThreadModel>(ReadState{true, read}, std::vector<int>{}, 0, hide);
          std::vector<Comment> found;
          for (int no : page.shown) found.push_back(board[static_cast<std::size_t>(no - 1)]);
          const ThreadDelta d = model->Load(found, true);
          ThreadDelta sync;
          sync.hide = d.hide;
          for (int no : page.folded)
            if (!std::count_if(d.hide.begin(), d.hide.end(), [&](const HiddenComment& h) { return h.no == no; }))
              sync.show.push_back(no);
          page.Apply(sync);
          break;
        }
        case 9: {  // the hidden list changes
          const std::string word = words[pick(static_cast<int>(words.size()))];
          auto& list = pick(3) == 0 ? hide.names : hide.words;
          const std::string entry = &list == &hide.names ? names[pick(3)] : word;
          if (auto it = std::find(list.begin(), list.end(), entry); it != list.end()) list.erase(it);
          else list.push_back(entry);
          page.Apply(model->ChangeHideList(hide));
          break;
        }
      }
      if (HasFatalFailure()) return;
    }
    // A last check brings everything.
    page.Apply(model->Append(board));
    std::vector<int> all;
    for (const Comment& c : board) all.push_back(c.no);
    ASSERT_EQ(page.shown, all) << "every comment once, in order";
    EXPECT_EQ(model->Numbers(), all);
    EXPECT_EQ(model->Count(), board.size());
    std::set<int> hidden;
    std::map<int, std::set<int>> quoted;
    for (const Comment& c : board) {
      if (HiddenReason(hide, c.label, c.text)) hidden.insert(c.no);
      for (const Anchor& a : FindAnchors(c.text))
        for (int t : a.targets)
          if (t != c.no && t <= static_cast<int>(board.size())) quoted[t].insert(c.no);
    }
    EXPECT_EQ(page.folded, hidden);
    for (const auto& [no, from] : quoted) EXPECT_EQ(page.replies[no], static_cast<int>(from.size())) << no;
    EXPECT_EQ(static_cast<std::size_t>(model->NewCount()), model->NewNumbers().size());
  }
}

}  // namespace
}  // namespace nobaru::reader

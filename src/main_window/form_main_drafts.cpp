// What the reader types into the comment form in WB2 survives a post that fails: it is kept
// in the program folder and put back into the form whenever the form for that thread shows
// again, until the board has accepted a post of it.

#include "board/comment_form.h"
#include "board/draft_store.h"
#include "core/failure.h"
#include "main_window/form_main.h"

namespace nobaru::main_window {

namespace {

constexpr const char* kDraftUnsaved = "書きかけのコメントを保存できませんでした";
constexpr const char* kPostFailed =
    "投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）";
constexpr const char* kPostFailedUnsaved =
    "投稿できませんでした。書いたコメントを保存できませんでした";
constexpr const char* kPostFailedEmpty = "投稿できませんでした";
constexpr const char* kPostAccepted = "コメントを送りました";
constexpr const char* kEmptyComment = "コメント欄が空のため、送信しませんでした";

board::DraftStore Drafts(const std::string& path_name) {
  return board::DraftStore(path_name + "draft/");
}

}  // namespace

void FormMain::WB2_FormTyped(const std::string& page, const std::string& room,
                             const std::string& thread, const std::string& text, bool sending) {
  // The form names its own room and thread; only a room of the table and a real thread
  // number name a draft.
  if (FindRoom(room) < 0 || !board::IsDraftKey(room, thread) || Path_Name.empty()) return;
  try {
    Drafts(Path_Name).Save(room, thread, text);
  } catch (const Failure&) {
    c_.textURL.SetText(kDraftUnsaved);
  }
  // Only our own form's post counts as the reader's: another local page's is kept as a
  // draft all the same.
  if (sending && PathOfFileUri(page) == Path_Name + std::string(board::kCommentFormFileName))
    sending_ = board::Draft{room, thread, text};
}

void FormMain::WB2_PostEnded(bool accepted) {
  const auto sent = std::exchange(sending_, std::nullopt);
  if (!sent) return;  // not a post of our form
  // Named, not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
  const std::string& room = sent->room;
  const std::string& thread = sent->thread;
  const std::string& text = sent->text;
  if (accepted) posting_ = Posting{room, thread, 0};
  if (!accepted) {
    bool kept = false;
    TryStep([&] { kept = Drafts(Path_Name).Load(room, thread).has_value(); });
    c_.textURL.SetText(text.empty() ? kPostFailedEmpty : kept ? kPostFailed : kPostFailedUnsaved);
    return;
  }
  if (!TryStep([&] { Drafts(Path_Name).Remove(room, thread); }))
    c_.textURL.SetText(std::string(kPostAccepted) + "（書きかけの控えは消せませんでした）");
  else
    c_.textURL.SetText(kPostAccepted);
}

void FormMain::WB2_EmptyCommentRefused() { c_.textURL.SetText(kEmptyComment); }

}  // namespace nobaru::main_window

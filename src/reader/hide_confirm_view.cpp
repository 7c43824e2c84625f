/*
 * Builds the modal dialog that shows a proposed word or name in an editable field and hands the
 * final text to a callback at most once. Check runs once at construction and again on every edit:
 * it enables the confirm button and shows either the refusal from HideEntryRefusal or a note that
 * the proposal was cut. Confirm reads the field, takes the callback out of the member, closes the
 * window and then calls it. Cancel, Escape and closing the window only close it and never call the
 * callback.
 */
#include "reader/hide_confirm_view.h"

#include "platform/gtk/gtk_controls.h"

namespace nobaru::reader {

// cut_ is copied from the proposal so that Check can keep saying the handed text was shortened.
HideConfirmView::HideConfirmView(HideKind kind, const HideProposal& proposal, Confirmed confirmed)
    : kind_(kind), confirmed_(std::move(confirmed)), cut_(proposal.cut) {
  const bool word = kind == HideKind::Word;
  set_title(word ? "語を非表示にする" : "名前を非表示にする");
  set_name("formHideConfirm");
  add_css_class("nobaru");
  set_modal(true);
  set_resizable(false);
  set_default_size(420, -1);

  outer_.set_spacing(8);
  outer_.set_margin(12);
  question_.set_text(word ? "次の語を含む書き込みを非表示にします。よろしいですか。"
                          : "次の名前の書き込みを非表示にします。よろしいですか。");
  question_.set_wrap(true);
  question_.set_xalign(0);
  outer_.append(question_);

  field_.set_name(word ? "txtHideWord" : "txtHideName");
  field_.set_text(proposal.text);
  // The entry's maximum length is counted in characters, like kHideEntryMaxChars, so typing alone
  // cannot reach the "too long" refusal.
  field_.set_max_length(static_cast<int>(kHideEntryMaxChars));
  platform::gtk::SetAccessibleName(field_, word ? "非表示にする語" : "非表示にする名前");
  outer_.append(field_);

  note_.set_name("lblHideNote");
  note_.set_wrap(true);
  note_.set_xalign(0);
  platform::gtk::SetAccessibleName(note_, "非表示にする語についてのお知らせ");
  outer_.append(note_);

  buttons_.set_spacing(8);
  buttons_.set_halign(Gtk::Align::END);
  cancel_.set_name("cmdHideCancel");
  confirm_.set_name("cmdHideConfirm");
  platform::gtk::SetAccessibleName(cancel_, "キャンセル");
  platform::gtk::SetAccessibleName(confirm_, "非表示にする");
  buttons_.append(cancel_);
  buttons_.append(confirm_);
  outer_.append(buttons_);
  set_child(outer_);
  // Enter in the field confirms (its own handler: a default widget needs the window's
  // focus, which a dialog need not have yet).
  set_default_widget(confirm_);

  cancel_.signal_clicked().connect([this] { close(); });
  confirm_.signal_clicked().connect([this] { Confirm(); });
  field_.signal_changed().connect([this] { Check(); });
  field_.signal_activate().connect([this] { Confirm(); });
  auto keys = Gtk::EventControllerKey::create();
  // The final false connects the handler ahead of the default handlers, so Escape closes the
  // dialog before the field or the window acts on it.
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        // Only Escape is consumed; returning false lets every other key, Enter included, reach the
        // field.
        if (key != GDK_KEY_Escape) return false;
        close();
        return true;
      },
      false);
  add_controller(keys);
  // Runs before any edit so the button and note already fit the proposed text: an empty proposal
  // starts with the button disabled and the refusal shown.
  Check();
  field_.grab_focus();
  // An end of -1 selects to the end, so the first keystroke replaces the whole proposal.
  field_.select_region(0, -1);
}

void HideConfirmView::Check() {
  const std::string refusal = HideEntryRefusal(kind_, std::string(field_.get_text()));
  confirm_.set_sensitive(refusal.empty());
  std::string note = refusal;
  // The cut note shows only while the text is acceptable, because a refusal takes its place; cut_
  // does not change when the reader edits the text.
  if (note.empty() && cut_)
    note = "選んだ文字が長いため、先頭の " + std::to_string(kHideEntryMaxChars) + " 字だけにしました。";
  note_.set_text(note);
  note_.set_visible(!note.empty());
}

void HideConfirmView::Confirm() {
  // Enter in the field arrives here even while the button is disabled, so a refused text is also
  // stopped here.
  if (!confirm_.get_sensitive()) return;
  const std::string text = std::string(field_.get_text());
  // Once: a second Enter before the window has gone keeps nothing more.
  Confirmed confirmed = std::exchange(confirmed_, nullptr);
  close();
  if (confirmed) confirmed(kind_, text);
}

}  // namespace nobaru::reader

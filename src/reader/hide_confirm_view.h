#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "reader/hide_list.h"

namespace nobaru::reader {

// The small dialog before a word or name joins the hidden list: the text a page handed
// over stands in a field the reader may change; 「非表示にする」 (or Enter) keeps what stands
// there, 「キャンセル」, Escape or closing keeps nothing. A text that cannot be kept holds the
// button back and says why.
class HideConfirmView : public Gtk::Window {
 public:
  using Confirmed = std::function<void(HideKind kind, const std::string& text)>;
  HideConfirmView(HideKind kind, const HideProposal& proposal, Confirmed confirmed);

  Gtk::Entry& field() { return field_; }
  Gtk::Button& confirm_button() { return confirm_; }
  Gtk::Button& cancel_button() { return cancel_; }
  Gtk::Label& note() { return note_; }

 private:
  void Check();
  void Confirm();

  HideKind kind_;
  Confirmed confirmed_;
  bool cut_;
  Gtk::Box outer_{Gtk::Orientation::VERTICAL};
  Gtk::Label question_;
  Gtk::Entry field_;
  Gtk::Label note_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL};
  Gtk::Button cancel_{"キャンセル"};
  Gtk::Button confirm_{"非表示にする"};
};

}  // namespace nobaru::reader

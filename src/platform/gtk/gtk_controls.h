#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/progressbar.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"

// Thin adapters from the control interfaces to the widgets of a view. Each holds a
// reference to a widget the view owns and must not outlive it.
namespace nobaru::platform::gtk {

// The name assistive technology reads for a control without a caption of its own.
void SetAccessibleName(Gtk::Widget& widget, const std::string& name);

// Lines of the text under `root` (labels, entries) `line_px` logical pixels high: the
// Japanese font's own line is half as high again as its size, more than a compact
// control has room for.
void TightenLines(Gtk::Widget& root, int line_px);

// Keeps a widget that only serves the layout, and all it holds, from assistive technology.
void HideFromScreenReaders(Gtk::Widget& widget);

// The toolkit's own inner parts under `root` that a screen reader would meet by their class
// name: a check box's drawn mark (the box itself says whether it is ticked) is kept from
// it, and a scroll bar is named by its direction, its inner range kept from it.
void NameToolkitParts(Gtk::Widget& root);

// Paints one widget's background through its own style provider.
class BackgroundPainter {
 public:
  explicit BackgroundPainter(Gtk::Widget& widget);
  void Paint(Rgb color);

 private:
  Glib::RefPtr<Gtk::CssProvider> provider_;
};

class EntryTextBox : public TextBox {
 public:
  explicit EntryTextBox(Gtk::Entry& entry) : entry_(entry) {}
  std::string Text() const override { return entry_.get_text(); }
  void SetText(const std::string& text) override { entry_.set_text(text); }

 private:
  Gtk::Entry& entry_;
};

class LabelControl : public Label {
 public:
  // The back colour is painted only once one is given, here or later.
  explicit LabelControl(Gtk::Label& label, std::optional<Rgb> back_color = std::nullopt);
  std::string Caption() const override { return label_.get_text(); }
  void SetCaption(const std::string& caption) override { label_.set_text(caption); }
  Rgb BackColor() const override { return back_color_; }
  void SetBackColor(Rgb color) override;
  std::string ToolTipText() const override { return label_.get_tooltip_text(); }
  void SetToolTipText(const std::string& text) override { label_.set_tooltip_text(text); }

 private:
  Gtk::Label& label_;
  BackgroundPainter painter_;
  Rgb back_color_{240, 240, 240};  // the window system's face colour
};

class ButtonControl : public Button {
 public:
  explicit ButtonControl(Gtk::Button& button) : button_(button) {}
  std::string Caption() const override { return button_.get_label(); }
  void SetCaption(const std::string& caption) override { button_.set_label(caption); }
  bool Enabled() const override { return button_.get_sensitive(); }
  void SetEnabled(bool enabled) override { button_.set_sensitive(enabled); }

 private:
  Gtk::Button& button_;
};

class CheckControl : public CheckBox {
 public:
  explicit CheckControl(Gtk::CheckButton& check) : check_(check) {}
  int Value() const override { return check_.get_active() ? 1 : 0; }
  void SetValue(int value) override { check_.set_active(value != 0); }

 private:
  Gtk::CheckButton& check_;
};

// A check button in a group: activating one releases the others.
class OptionControl : public OptionButton {
 public:
  explicit OptionControl(Gtk::CheckButton& option) : option_(option) {}
  bool Value() const override { return option_.get_active(); }
  void SetValue(bool value) override { option_.set_active(value); }

 private:
  Gtk::CheckButton& option_;
};

// A filled rectangle: any widget whose background is its fill.
class ShapeControl : public Shape {
 public:
  explicit ShapeControl(Gtk::Widget& shape, std::optional<Rgb> fill_color = std::nullopt);
  Rgb FillColor() const override { return fill_color_; }
  void SetFillColor(Rgb color) override;
  std::string ToolTipText() const override { return shape_.get_tooltip_text(); }
  void SetToolTipText(const std::string& text) override { shape_.set_tooltip_text(text); }

 private:
  Gtk::Widget& shape_;
  BackgroundPainter painter_;
  Rgb fill_color_{255, 255, 255};
};

// A picture placed in a Gtk::Fixed; positions in twips.
class PictureControl : public Picture {
 public:
  // A picture moved to `shown_below` twips or further right is not shown at all.
  PictureControl(Gtk::Fixed& fixed, Gtk::Widget& child, int shown_below = 1 << 30);
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  void SetLeft(int twips) override;
  void SetTop(int twips) override;
  // Where the window has grown, the picture is shown this far to the right of its place.
  void SetOffset(int twips);
 private:
  void Place();

  Gtk::Fixed& fixed_;
  Gtk::Widget& child_;
  int left_ = 0;
  int top_ = 0;
  int offset_ = 0;
  int shown_below_;
};

class ProgressControl : public ProgressBar {
 public:
  explicit ProgressControl(Gtk::ProgressBar& bar);
  int Value() const override { return value_; }
  // Outside 0..100 fails, as the bar's range does.
  void SetValue(int value) override;

 private:
  Gtk::ProgressBar& bar_;
  int value_ = 0;
};

class StatusControl : public StatusBar {
 public:
  explicit StatusControl(Gtk::Label& label) : label_(label) {}
  std::string Text() const override { return label_.get_text(); }
  void SetText(const std::string& text) override { label_.set_text(text); }

 private:
  Gtk::Label& label_;
};

// One label row per item; the texts are kept here too, so reading needs no widget walk.
class ListControl : public ListBox {
 public:
  explicit ListControl(Gtk::ListBox& list) : list_(list) {}
  void AddItem(const std::string& item) override;
  void Clear() override;
  void RemoveItem(int index) override;
  int ListCount() const override { return static_cast<int>(items_.size()); }
  // Fails outside 0..ListCount()-1.
  std::string Item(int index) const override;

 private:
  Gtk::ListBox& list_;
  std::vector<std::string> items_;
};

}  // namespace nobaru::platform::gtk

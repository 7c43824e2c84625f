/*
 * Gives helpers that walk a widget tree to set line heights and screen-reader names and hide
 * parts. It also holds thin adapters from the control interfaces to GTK widgets. The adapters keep
 * their own copy of values GTK cannot give back, such as colours and list texts. BackgroundPainter
 * colours a widget through its own CSS provider.
 */
#include "platform/gtk/gtk_controls.h"

#include <gtkmm/scrollbar.h>

#include <gtkmm/listboxrow.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "core/failure.h"
#include "platform/gtk/twips.h"

namespace nobaru::platform::gtk {

void SetAccessibleName(Gtk::Widget& widget, const std::string& name) {
  Glib::Value<Glib::ustring> value;
  value.init(Glib::Value<Glib::ustring>::value_type());
  value.set(name);
  widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

// Copies a widget's existing attributes, so other attributes are kept, and replaces any line
// height. For line_px 14 the height is 14 * PANGO_SCALE = 14336 Pango units. Entries end the walk;
// labels and other widgets go on to their children.
void TightenLines(Gtk::Widget& root, int line_px) {
  const auto tightened = [line_px](PangoAttrList* kept) {
    PangoAttrList* list = kept ? pango_attr_list_copy(kept) : pango_attr_list_new();
    pango_attr_list_change(list, pango_attr_line_height_new_absolute(line_px * PANGO_SCALE));
    return list;
  };
  if (GTK_IS_LABEL(root.gobj())) {
    PangoAttrList* list = tightened(gtk_label_get_attributes(GTK_LABEL(root.gobj())));
    gtk_label_set_attributes(GTK_LABEL(root.gobj()), list);
    // The widget now holds its own reference, so this one is dropped.
    pango_attr_list_unref(list);
  } else if (GTK_IS_ENTRY(root.gobj())) {
    PangoAttrList* list = tightened(gtk_entry_get_attributes(GTK_ENTRY(root.gobj())));
    gtk_entry_set_attributes(GTK_ENTRY(root.gobj()), list);
    pango_attr_list_unref(list);
    return;
  }
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    TightenLines(*child, line_px);
}

void HideFromScreenReaders(Gtk::Widget& widget) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void NameToolkitParts(Gtk::Widget& root) {
  const auto hide = [](Gtk::Widget& widget) { HideFromScreenReaders(widget); };
  // Recurses into every child except built-in icons and scroll bars. A scroll bar gets a name by
  // orientation, and its direct parts are hidden.
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    // GtkBuiltinIcon has no public type to test against; its name is all there is.
    const std::string type = G_OBJECT_TYPE_NAME(child->gobj());
    if (type == "GtkBuiltinIcon") {
      hide(*child);
      continue;
    }
    if (auto* bar = dynamic_cast<Gtk::Scrollbar*>(child)) {
      SetAccessibleName(*bar, bar->get_orientation() == Gtk::Orientation::VERTICAL
                                  ? "縦のスクロールバー"
                                  : "横のスクロールバー");
      for (Gtk::Widget* part = bar->get_first_child(); part; part = part->get_next_sibling())
        hide(*part);
      continue;
    }
    NameToolkitParts(*child);
  }
}

BackgroundPainter::BackgroundPainter(Gtk::Widget& widget) : provider_(Gtk::CssProvider::create()) {
  // Above the application's own sheet, so a colour set by the program always shows.
  widget.get_style_context()->add_provider(provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void BackgroundPainter::Paint(Rgb color) {
  // Each load replaces the provider's whole sheet, so the last colour wins. background-image is
  // cleared so a theme image cannot cover the colour.
  provider_->load_from_data("* { background-color: rgb(" + std::to_string(color.red) + "," +
                            std::to_string(color.green) + "," + std::to_string(color.blue) +
                            "); background-image: none; }");
}

LabelControl::LabelControl(Gtk::Label& label, std::optional<Rgb> back_color)
    : label_(label), painter_(label) {
  // Without a colour nothing is painted, and the stored default is only what BackColor reports.
  if (back_color) SetBackColor(*back_color);
}

void LabelControl::SetBackColor(Rgb color) {
  back_color_ = color;
  painter_.Paint(color);
}

ShapeControl::ShapeControl(Gtk::Widget& shape, std::optional<Rgb> fill_color)
    : shape_(shape), painter_(shape) {
  // Without a colour nothing is painted, and FillColor reports the white default.
  if (fill_color) SetFillColor(*fill_color);
}

void ShapeControl::SetFillColor(Rgb color) {
  fill_color_ = color;
  painter_.Paint(color);
}

PictureControl::PictureControl(Gtk::Fixed& fixed, Gtk::Widget& child, int shown_below)
    : fixed_(fixed), child_(child), shown_below_(shown_below) {
  // Gtk::Fixed::get_child_position() reads 0, 0 on GTK 4.8; the transform holds the truth.
  float x = 0, y = 0;
  // Categories at or above 2D_TRANSLATE are pure translations or the identity, so the x, y read
  // here are exact; any other transform leaves 0, 0.
  GskTransform* transform = gtk_fixed_get_child_transform(fixed_.gobj(), child_.gobj());
  if (transform && gsk_transform_get_category(transform) >= GSK_TRANSFORM_CATEGORY_2D_TRANSLATE)
    gsk_transform_to_translate(transform, &x, &y);
  left_ = static_cast<int>(std::lround(x * kTwipsPerPixel));
  top_ = static_cast<int>(std::lround(y * kTwipsPerPixel));
  // The same visibility rule as Place.
  child_.set_visible(left_ < shown_below_);
}

void PictureControl::SetLeft(int twips) {
  left_ = twips;
  Place();
}

void PictureControl::SetTop(int twips) {
  top_ = twips;
  Place();
}

void PictureControl::SetOffset(int twips) {
  offset_ = twips;
  Place();
}

void PictureControl::Place() {
  child_.set_visible(left_ < shown_below_);
  // The offset moves only the drawn position: Left() and the visibility test ignore it.
  fixed_.move(child_, TwipsToPixels(left_ + offset_), TwipsToPixels(top_));
}

ProgressControl::ProgressControl(Gtk::ProgressBar& bar) : bar_(bar) {
  // A fraction of 0.42 reads as 42.
  value_ = static_cast<int>(std::lround(bar_.get_fraction() * 100.0));
}

void ProgressControl::SetValue(int value) {
  if (value < 0 || value > 100)
    throw Failure("progress value " + std::to_string(value) + " is outside 0..100");
  value_ = value;
  // A value of 37 becomes a fraction of 0.37.
  bar_.set_fraction(value / 100.0);
}

void ListControl::AddItem(const std::string& item) {
  auto* label = Gtk::make_managed<Gtk::Label>(item);
  label->set_xalign(0.0f);
  list_.append(*label);
  items_.push_back(item);
}

void ListControl::Clear() {
  while (auto* row = list_.get_row_at_index(0)) list_.remove(*row);
  items_.clear();
}

void ListControl::RemoveItem(int index) {
  if (index < 0 || index >= ListCount())
    throw Failure("list index " + std::to_string(index) + " is outside the list");
  if (auto* row = list_.get_row_at_index(index)) list_.remove(*row);
  // items_ stays index-aligned with the rows.
  items_.erase(items_.begin() + index);
}

std::string ListControl::Item(int index) const {
  if (index < 0 || index >= ListCount())
    throw Failure("list index " + std::to_string(index) + " is outside the list");
  return items_[static_cast<std::size_t>(index)];
}

}  // namespace nobaru::platform::gtk

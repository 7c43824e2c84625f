#pragma once

#include <gtkmm.h>

#include <array>
#include <memory>

#include "main_window/form_main.h"
#include "platform/event_gate.h"
#include "platform/gtk/gdk_clipboard.h"
#include "platform/gtk/glib_timer.h"
#include "platform/gtk/gtk_controls.h"
#include "platform/gtk/soup_http_fetch.h"
#include "platform/gtk/webkit_pane.h"

namespace nobaru::main_window {

// formMain on the real toolkit: the widgets at their twip positions, and every event
// routed through the program's event gate to FormMain's handlers.
class FormMainView : public Gtk::ApplicationWindow {
 public:
  FormMainView(Endpoints endpoints, FolderChoice folder, platform::EventGate& gate);
  ~FormMainView() override;

  FormMain& form() { return *form_; }
  platform::gtk::WebKitPane& wb1() { return *wb1_; }
  platform::gtk::WebKitPane& wb2() { return *wb2_; }

  // The widgets, by the names the program gives them; tests reach them here.
  Gtk::Button& button(const std::string& name);
  Gtk::Entry& entry(const std::string& name);
  Gtk::CheckButton& chkSaikin() { return chkSaikin_; }

  // Another window of this program became active: the next return here re-reads the settings.
  void NoteOwnWindowActivated() { returning_from_own_window_ = true; }

  // Where the pictures and the style sheet are.
  static std::string DataDir();

 private:
  void Build();
  Gtk::Button& AddButton(const std::string& name, const std::string& caption, int left, int top,
                         int width, int height);
  Gtk::Entry& AddEntry(const std::string& name, int left, int top, int width, int height);
  Gtk::Label& AddLabel(Gtk::Label& label, const std::string& text, int left, int top, int width,
                       int height);
  void Place(Gtk::Widget& widget, int left, int top, int width, int height);
  void OnClick(const std::string& name, std::function<void()> handler);
  void MoveTopLeft();
  bool OnCloseRequest();

  platform::EventGate& gate_;
  Gtk::ScrolledWindow viewport_;
  Gtk::Fixed fixed_;
  std::map<std::string, std::unique_ptr<Gtk::Button>> buttons_;
  std::map<std::string, std::unique_ptr<Gtk::Entry>> entries_;
  Gtk::CheckButton chkSaikin_;
  Gtk::Label Label1_, Label22_, Label7_, Label2_, Label5_, Label6_;
  Gtk::ProgressBar ProgressBar1_;
  Gtk::Box Shape12_, Shape10_;
  std::array<Gtk::Box, kRoomCount> markers_, indicators_;
  std::array<Gtk::Picture, kRoomCount> images_;

  std::unique_ptr<platform::gtk::WebKitPane> wb1_, wb2_;
  platform::gtk::SoupHttpFetch fetch_;
  platform::gtk::GdkClipboardAdapter clipboard_;
  platform::SystemClock clock_;
  std::unique_ptr<platform::gtk::GlibTimer> Timer1_, timUpdate_;

  // Adapters the logic talks to.
  std::vector<std::unique_ptr<platform::TextBox>> text_boxes_;
  std::unique_ptr<platform::gtk::CheckControl> chk_control_;
  std::unique_ptr<platform::gtk::ProgressControl> progress_control_;
  std::unique_ptr<platform::gtk::ShapeControl> shape10_control_, shape12_control_;
  std::unique_ptr<platform::gtk::LabelControl> label5_control_;
  std::array<std::unique_ptr<platform::gtk::ShapeControl>, kRoomCount> marker_controls_,
      indicator_controls_;
  std::array<std::unique_ptr<platform::gtk::PictureControl>, kRoomCount> image_controls_;

  std::unique_ptr<FormMain> form_;
  bool returning_from_own_window_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace nobaru::main_window

/*
 * Keeps one running process per program folder: the constructor resolves the folder and tries its
 * lock, Ours tells main whether to go on, and a start that lost the lock calls HandOver to ask the
 * holder over the session bus to present its window. The holder calls AnswerLaterStarts once the
 * toolkit's application exists. From then on, its bus name and the object registered in
 * OnBusAcquired answer Present calls from the main loop. The bus name is derived from the folder,
 * so two folders never meet.
 */
#include "app/folder_claim.h"

#include <gio/gio.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/start_message.h"
#include "core/failure.h"
#include "core/version.h"

namespace nobaru::app {

namespace {

using namespace std::chrono_literals;

constexpr const char* kObjectPath = "/jp/nobaru/client/Folder";
constexpr const char* kInterface = "jp.nobaru.client.Folder";
constexpr const char* kIntrospection =
    "<node><interface name='jp.nobaru.client.Folder'>"
    "<method name='Present'><arg type='s' name='activation_token' direction='in'/></method>"
    "</interface></node>";
// The first start takes the lock a moment before its name is on the bus.
constexpr auto kNamePatience = 3s;
// Each single call may wait this long, so in the worst case a later start waits about
// kNamePatience plus one call timeout before it gives up.
constexpr int kCallTimeoutMs = 5000;

// One bus name per folder: the same folder by any path gives the same name.
std::string BusName(const std::string& folder) {
  // canonical fails when the folder does not exist yet; the path is then hashed as given, so only
  // differently spelled paths to a missing folder get different names.
  std::error_code ec;
  std::string canonical = std::filesystem::canonical(folder, ec).string();
  if (ec) canonical = folder;
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), -1);
  // The first 32 of the 64 hex digits are kept. The "Folder_" prefix keeps the name element from
  // starting with a digit, which bus names do not allow.
  std::string name = std::string(kAppId) + ".Folder_" + std::string(sum, 32);
  g_free(sum);
  return name;
}

// The token of the launcher that started this process, so the running window may take
// the focus in its place (X11 startup notification or Wayland activation).
std::string ActivationToken() {
  // XDG_ACTIVATION_TOKEN (Wayland) is tried before DESKTOP_STARTUP_ID (X11); an empty value counts
  // as unset.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "";
}

// The main window when it is open, else another window of the program that is.
void PresentProgramWindow(const std::string& token) {
  // Called from the bus callback in the running process, so the default application is the
  // toolkit's; without one nothing is presented and the call still returns success.
  GApplication* app = g_application_get_default();
  if (!app || !GTK_IS_APPLICATION(app)) return;
  GtkWindow* chosen = nullptr;
  for (GList* l = gtk_application_get_windows(GTK_APPLICATION(app)); l; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    // The first visible window named formMain wins at once; otherwise the first visible window in
    // the toolkit's list is kept.
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(window)), "formMain") == 0) {
      chosen = window;
      break;
    }
    if (!chosen) chosen = window;
  }
  if (!chosen) return;
  // The token must be set before present so the desktop lets this window take the focus for the
  // start that asked.
  if (!token.empty()) gtk_window_set_startup_id(chosen, token.c_str());
  gtk_window_present(chosen);
}

void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Present") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  const gchar* token = nullptr;
  // "&s" borrows the string inside parameters, so nothing is freed here.
  g_variant_get(parameters, "(&s)", &token);
  PresentProgramWindow(token ? token : "");
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void OnBusAcquired(GDBusConnection* connection, const gchar*, gpointer) {
  // Parsed once and kept for the process's life; interfaces[0] is the only interface the XML
  // declares.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{&OnMethodCall, nullptr, nullptr, {}};
  GError* error = nullptr;
  // A failure is only logged: the process keeps running, and later starts find the name but get an
  // error, so they tell the user instead.
  if (!g_dbus_connection_register_object(connection, kObjectPath, node->interfaces[0], &vtable,
                                         nullptr, nullptr, &error)) {
    std::cerr << "nobaru: later starts cannot reach this one: " << error->message << '\n';
    g_error_free(error);
  }
}

// True when the process on the bus name answered.
bool AskToComeForward(const std::string& bus_name, const std::string& token) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kNamePatience;
  bool answered = false;
  for (;;) {
    // NO_AUTO_START keeps the bus from launching anything for the name; only a process already
    // owning it can answer.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, bus_name.c_str(), kObjectPath, kInterface, "Present",
        g_variant_new("(s)", token.c_str()), G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      answered = true;
      break;
    }
    // Only "no owner yet" errors are retried, every 100 ms until the deadline; any other error,
    // such as a timeout, ends the wait at once.
    const bool not_there_yet = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_clear_error(&error);
    if (!not_there_yet || std::chrono::steady_clock::now() >= deadline) break;
    g_usleep(100 * 1000);
  }
  g_object_unref(bus);
  return answered;
}

}  // namespace

FolderClaim::FolderClaim(const main_window::FolderChoice& choice) {
  try {
    folder_ = main_window::ResolveProgramFolder(choice);
  } catch (const Failure&) {
    // lock_ stays null, so Ours returns true and the start-up goes on to report the failure
    // itself.
    return;  // the start-up meets the same failure and says so
  }
  // An unavailable lock is logged but still counts as ours, so the program runs unlocked.
  lock_ = std::make_unique<platform::FolderLock>(folder_);
  if (lock_->state() == platform::FolderLock::State::kUnavailable)
    std::cerr << "nobaru: the program folder cannot be locked: " << lock_->Problem() << '\n';
}

FolderClaim::~FolderClaim() {
  if (owner_id_) g_bus_unown_name(owner_id_);
}

bool FolderClaim::Ours() const {
  // HandOver relies on this: it is only called when Ours is false, so lock_ is non-null there.
  return !lock_ || lock_->state() != platform::FolderLock::State::kHeldElsewhere;
}

int FolderClaim::HandOver() const {
  if (AskToComeForward(BusName(folder_), ActivationToken())) {
    std::cerr << "nobaru: already running on " << folder_ << "; its window was brought forward\n";
    return 0;
  }
  std::cerr << "nobaru: already running on " << folder_;
  // Holder is printed only when it is positive, that is when a process id is known.
  if (lock_->Holder() > 0) std::cerr << " (process " << lock_->Holder() << ")";
  std::cerr << '\n';
  ShowStartMessage("のばるはすでに起動しています。\n\nフォルダ: " + folder_);
  return 1;
}

void FolderClaim::AnswerLaterStarts() {
  // Only a process that actually holds the lock claims the name, and only once; a second call does
  // nothing.
  if (!lock_ || lock_->state() != platform::FolderLock::State::kHeld || owner_id_) return;
  // Without a session bus a later start says that のばる is running instead.
  owner_id_ =
      g_bus_own_name(G_BUS_TYPE_SESSION, BusName(folder_).c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                     &OnBusAcquired, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace nobaru::app

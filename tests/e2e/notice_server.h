// A stand-in for the desktop's notification server, for the tests of desktop notices.
#pragma once

#include <gio/gio.h>
#include <glib.h>

#include <string>
#include <vector>

namespace nobaru::e2e {

// A stand-in for the desktop's notification server on the test's session bus: it records
// each notice and can click one.
class NoticeServer {
 public:
  // Opens a private connection to the session bus (a new one, not the process's shared one),
  // registers the Notifications object on it, then claims the well-known name. Any step that fails
  // sets problem_ and returns early, so a test must check Problem() before relying on the server.
  NoticeServer() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A null address leaves connection_ null, which the check below turns into a problem.
    if (address)
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    g_free(address);
    if (!connection_) {
      problem_ = std::string("no session bus: ") + (error ? error->message : "");
      g_clear_error(&error);
      return;
    }
    // Call unpacks Notify's arguments by position against these types, so a change here must be
    // matched in the format string there. Only the two declared methods ever reach Call.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    // Static, because GDBus keeps the table pointer for as long as the object stays registered;
    // the property slots are empty since the interface declares no properties.
    static const GDBusInterfaceVTable vtable{&NoticeServer::Call, nullptr, nullptr, {}};
    // `this` is the user data, so the server must stay at one address while registered.
    // Registering before taking the name means a Notify sent as soon as the name is owned already
    // finds the object.
    registration_ =
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration_) {
      problem_ = std::string("cannot serve notices: ") + (error ? error->message : "");
      g_clear_error(&error);
      return;
    }
    // DO_NOT_QUEUE makes RequestName answer at once when another owner holds the name, instead of
    // waiting in line for it.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u /*DO_NOT_QUEUE*/),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Stays 0 when the call itself fails, so that case also ends in the problem below.
    guint32 answer = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    if (answer != 1 /*PRIMARY_OWNER*/)
      problem_ = "another notification server runs on this session bus";
    g_clear_error(&error);
  }
  // Unregisters before closing; a null connection_ or a zero registration_ means the constructor
  // stopped before that step.
  ~NoticeServer() {
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    if (connection_) {
      // Closing the private connection releases the bus name it held.
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }

  const std::string& Problem() const { return problem_; }

  // One record per Notify call. id is the notice's 1-based position in notices: the third Notify
  // gets id 3.
  struct Notice {
    guint32 id;
    std::string summary;
    std::string desktop_entry;
    std::vector<std::string> actions;
  };
  std::vector<Notice> notices;

  // What a click on the notice body sends.
  void ClickDefault(guint32 id) {
    // The destination is null, so the signal goes to every listener on the bus. The id is not
    // checked against notices.
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
  }

 private:
  // Static, to fit GDBus's C callback; data is the `this` given at registration.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<NoticeServer*>(data);
    // CloseNotification gets an empty reply and leaves no trace.
    if (std::string(method) != "Notify") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    const gchar *summary = nullptr, *entry = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // "&s" borrows strings from parameters, so they are copied into the Notice before Call
    // returns. "as" yields a new iterator and "@a{sv}" a new reference, freed below. The nullptr
    // slots skip the app name, replaced id, icon, body and timeout.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, nullptr, nullptr, &summary, nullptr,
                  &actions, &hints, nullptr);
    Notice notice{static_cast<guint32>(self.notices.size() + 1), summary, "", {}};
    // desktop_entry stays empty when the hint is absent or not a string.
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) notice.desktop_entry = entry;
    // Actions are kept flat, in the order the client sent them.
    const gchar* action = nullptr;
    while (g_variant_iter_loop(actions, "&s", &action)) notice.actions.push_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    self.notices.push_back(notice);
    // The reply carries the same id that ClickDefault later uses to point at this notice.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
  }

  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::string problem_;
};

}  // namespace nobaru::e2e

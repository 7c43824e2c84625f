/*
 * Turns a failed load into a small Japanese HTML page. LoadFailureCause sorts a GError by domain
 * and code into one plain sentence, testing resolver and host-not-found errors first. It falls
 * back to a generic sentence for a null or unmatched error. PaneErrorPage wraps a cause and the
 * escaped address in fixed markup; the GError and PaneTrouble overloads only pick the cause and
 * pass it to the string overload.
 */
#include "platform/gtk/pane_error_page.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include "core/html_escape.h"

namespace nobaru::platform::gtk {

std::string LoadFailureCause(const GError* error) {
  if (!error) return "ページを読み込めませんでした。";
  // WebKit passes on the network library's own error domains.
  if (error->domain == G_RESOLVER_ERROR ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
    return "サーバーが見つかりません。アドレスとネットワークの接続を確かめてください。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
    return "サーバーに接続できません（接続を断られました）。サーバーが止まっているかもしれません。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    return "サーバーから時間内に応答がありませんでした。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE))
    return "サーバーまでつながりません。ネットワークの接続を確かめてください。";
  // Any TLS error, whatever its code, gets the certificate sentence.
  if (error->domain == G_TLS_ERROR)
    return "安全な接続（TLS）を確立できませんでした。証明書に問題があるかもしれません。";
  // A missing file is recognised both from WebKit's network domain and from GIO's NOT_FOUND.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
    return "ファイルが見つかりません。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
    return "ファイルを読む権限がありません。";
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL))
    return "この種類のアドレスは開けません。";
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE))
    return "この種類のファイルはここに表示できません。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE))
    return "サーバーとの通信が途中で切れました。";
  // Anything unmatched above, a cancelled load for one, gets the same sentence as a null error.
  return "ページを読み込めませんでした。";
}

std::string PaneErrorPage(const std::string& uri, const std::string& cause) {
  // Escaped once and used twice, as the visible address and as the reload link's href, so the link
  // asks for the same address again.
  const std::string address = HtmlEscape(uri);
  return "<!DOCTYPE html>\n"
         "<html lang=\"ja\"><head><meta charset=\"utf-8\">\n"
         "<style>\n"
         "body { font-family: sans-serif; font-size: 14px; color: #333; margin: 1.5em; }\n"
         "h1 { font-size: 17px; margin: 0 0 0.8em; }\n"
         ".address { color: #666; word-break: break-all; }\n"
         "</style></head>\n"
         "<body>\n"
         "<h1>ページを表示できませんでした</h1>\n"
         "<p class=\"cause\">" +
         HtmlEscape(cause) +
         "</p>\n"
         "<p class=\"address\">" +
         address +
         "</p>\n"
         "<p><a id=\"reload\" href=\"" +
         address +
         "\">再読み込み</a></p>\n"
         "</body></html>\n";
}

std::string PaneErrorPage(const std::string& uri, const GError* error) {
  return PaneErrorPage(uri, LoadFailureCause(error));
}

// Every trouble other than Unanswering, which is Ended, gets the process-ended sentence.
std::string PaneErrorPage(const std::string& uri, PaneTrouble trouble) {
  return PaneErrorPage(uri, trouble == PaneTrouble::Unanswering
                            ? "このページが応答しなくなったため、表示を止めました。"
                            : "このページを表示していたプロセスが終了しました（メモリ不足など）。");
}

}  // namespace nobaru::platform::gtk

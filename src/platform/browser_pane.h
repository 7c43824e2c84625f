#pragma once

#include <cstdint>
#include <sigc++/signal.h>

#include <functional>
#include <optional>
#include <string>

#include "core/failure.h"

namespace nobaru::platform {

// An embedded browser pane. Navigation requests return at once; the pane reports
// through its two events, which arrive through the event gate.
class BrowserPane {
 public:
  virtual ~BrowserPane() = default;

  // An absolute URL, or the full path of a local file.
  virtual void Navigate(const std::string& url_or_path) = 0;
  // Shows `html` (UTF-8) as if it were the local file `path`: same address, same base for
  // its links. For a page that could not be written to its file.
  virtual void ShowHtml(const std::string& path, const std::string& html) {
    (void)html;
    throw Failure("cannot show " + path + " from memory");
  }
  // Shows a page kept from an earlier visit (`bytes` as the server sent them) at its own
  // address `url`: links, scripts and the arrival report as for the page itself. An empty
  // `charset` leaves it to the page's own declaration.
  virtual void ShowSaved(const std::string& url, const std::string& bytes,
                         const std::string& charset) {
    (void)bytes;
    (void)charset;
    throw Failure("cannot show a saved copy of " + url);
  }
  // Asked at once when a page cannot be had (refused, no answer in time), before the pane's
  // error page: true when the handler has shown something in its place (ShowSaved), and
  // the error page is then not shown. Unset: the error page, always.
  std::function<bool(const std::string& url)> FailureStandIn;
  // Whether the page in view is the pane's own error page or the server's error (5xx).
  virtual bool ShowsFailure() const { return false; }
  // Throw Failure when the history has no page in that direction.
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Refresh() = 0;
  virtual void Stop() = 0;
  virtual std::string LocationURL() const = 0;
  // The page title, or the last segment of the address when the page has none.
  virtual std::string LocationName() const = 0;
  // Whether a page is on its way (Stop then ends it).
  virtual bool IsLoading() const { return false; }
  // Calls `function` of the pane's own page scripts with one JSON value, if the page in
  // view is still `page_url` (the address a message of the scripts named). What comes back
  // arrives as a PageMessage; a call that fails is reported as PageScriptFailed. The
  // messages each way are reader/page_protocol.h's.
  virtual void CallPageFunction(const std::string& page_url, const std::string& function,
                                const std::string& argument_json) = 0;

  // A message of the pane's own page scripts, a JSON object with a "type".
  sigc::signal<void(const std::string& message_json)> PageMessage;
  // A call of a page function that failed: its name and WebKit's or the script's words.
  sigc::signal<void(const std::string& function, const std::string& what)> PageScriptFailed;

  // What the pane received for the page in view, as it came (undecoded).
  struct ReceivedPage {
    std::string url;                   // the page the bytes are of
    std::optional<std::string> bytes;  // none: the pane shows its own error page, or no page
    std::string failure;               // why the bytes could not be read, when they could not
  };
  // Hands the page in view's bytes to `done`, later, through the event gate.
  virtual void ReadReceivedPage(std::function<void(const ReceivedPage&)> done) = 0;

  // Exactly once per navigation of the main frame, with the address then shown.
  sigc::signal<void(const std::string& url)> NavigateComplete2;
  // (round(progress * 10000), 10000) while loading; (0, 0) at the end.
  sigc::signal<void(std::int32_t progress, std::int32_t progress_max)> ProgressChange;
  // A load has gone on for a moment without its page arriving (`url`, what it loads). One
  // the server does not answer ends with the pane's error page at the fetch deadline.
  sigc::signal<void(const std::string& url)> LoadWaiting;
  // A navigation that sent a form (POST) has ended: `accepted` when the server answered it
  // with a 2xx page, false when it failed, was stopped or answered with an error.
  sigc::signal<void(bool accepted)> PostEnded;
  // The pane gave up the page at `url` and shows its own error page in its place (it is
  // then reported as arrived): the page took too long to show, or the process showing it
  // ended. `why` in the user's words.
  sigc::signal<void(const std::string& url, const std::string& why)> PageAbandoned;
  // The page's title changed, which may come after its navigation-complete.
  sigc::signal<void()> TitleChange;
  // Whether the page in view answers: false once its process has left the pane unanswered
  // for a moment, true when it answers again. A navigation asked for meanwhile (Navigate,
  // GoBack, GoForward, Refresh, Stop) first ends that process, so that it always goes on;
  // Stop then shows the pane's own page saying so.
  sigc::signal<void(bool answering)> Answering;
};

}  // namespace nobaru::platform

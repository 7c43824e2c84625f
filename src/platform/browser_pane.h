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
  // Puts marks on the links of the page in view when that page is the local file
  // `page_path`; any other page is left as it is. `marks_json` is a JSON array of
  // [address, mark text, state] with state "new", "more" or "seen"; links whose address
  // (as written in the page) is not in it lose any mark given earlier.
  virtual void MarkLinks(const std::string& page_path, const std::string& marks_json) = 0;
  // Comment forms shown in the pane (a local page whose form has the hidden fields
  // "room_name" and "num" and the box "msg"): a form whose box is empty when its page
  // arrives gets the text kept for its room and thread. `drafts_json` is a JSON array of
  // [room, thread, text]; it replaces what was kept before.
  virtual void KeepDrafts(const std::string& drafts_json) { (void)drafts_json; }
  // Whether a page is on its way (Stop then ends it).
  virtual bool IsLoading() const { return false; }
  // Calls `function` of the pane's own page scripts with one JSON value, if the page in
  // view is still `page_url` (the address a message of the scripts named). What comes back
  // arrives as a PageMessage; a call that fails is reported as PageScriptFailed.
  virtual void CallPageFunction(const std::string& page_url, const std::string& function,
                                const std::string& argument_json) = 0;

  // A message of the pane's own page scripts, a JSON object with a "kind".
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
  // What stands in a comment form's box, after each pause in typing, when the form is
  // reset or left, and (`sending`) as the form is sent. Room and thread are the form's
  // own fields, unchecked.
  sigc::signal<void(const std::string& room, const std::string& thread, const std::string& text,
                    bool sending)>
      FormTyped;
  // A navigation that sent a form (POST) has ended: `accepted` when the server answered it
  // with a 2xx page, false when it failed, was stopped or answered with an error.
  sigc::signal<void(bool accepted)> PostEnded;
  // The page's title changed, which may come after its navigation-complete.
  sigc::signal<void()> TitleChange;
};

}  // namespace nobaru::platform

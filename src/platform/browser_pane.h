#pragma once

#include <cstdint>
#include <sigc++/signal.h>

#include <functional>
#include <optional>
#include <string>

namespace nobaru::platform {

// An embedded browser pane. Navigation requests return at once; the pane reports
// through its two events, which arrive through the event gate.
class BrowserPane {
 public:
  virtual ~BrowserPane() = default;

  // An absolute URL, or the full path of a local file.
  virtual void Navigate(const std::string& url_or_path) = 0;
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
  // The page's title changed, which may come after its navigation-complete.
  sigc::signal<void()> TitleChange;
};

}  // namespace nobaru::platform

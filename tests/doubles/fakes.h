/*
 * Each class implements one platform interface and keeps its state in public fields: a test sets
 * them to shape the answers and reads them afterwards to see what the window logic did. Most
 * setters only store the value. TextBox fires its Change callback on every SetText, and Pane,
 * Fetch, Clipboard and DatagramSocket throw their failures when a flag is set or a table has no
 * entry. Answers that would arrive later from the event gate are held instead: Pane keeps page
 * reads until DeliverPageReads and Fetch keeps background fetches until FinishBackground, so the
 * test decides exactly when each callback runs.
 */
#pragma once

// In-memory stand-ins for the controls and services the window logic uses.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "platform/browser_pane.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/datagram_socket.h"
#include "platform/desktop_notice.h"
#include "platform/http_fetch.h"

namespace nobaru::fakes {

class TextBox : public platform::TextBox {
 public:
  std::string Text() const override { return text; }
  void SetText(const std::string& t) override {
    text = t;
    // Change fires after `text` is set, so a handler reading Text() sees the new value, and it
    // fires even when the text did not change.
    if (Change) Change();
  }
  std::string text;
  std::function<void()> Change;
};

class Label : public platform::Label {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  Rgb BackColor() const override { return back; }
  void SetBackColor(Rgb c) override { back = c; }
  std::string ToolTipText() const override { return tooltip; }
  void SetToolTipText(const std::string& t) override { tooltip = t; }
  std::string caption;
  Rgb back{128, 128, 128};
  std::string tooltip;
};

class CheckBox : public platform::CheckBox {
 public:
  int Value() const override { return value; }
  void SetValue(int v) override { value = v; }
  int value = 1;
};

class Shape : public platform::Shape {
 public:
  Rgb FillColor() const override { return fill; }
  void SetFillColor(Rgb c) override { fill = c; }
  std::string ToolTipText() const override { return tooltip; }
  void SetToolTipText(const std::string& t) override { tooltip = t; }
  // Starts at IndicatorOff and stays there until SetFillColor is called.
  Rgb fill = IndicatorOff;
  std::string tooltip;
};

class Picture : public platform::Picture {
 public:
  int Left() const override { return left; }
  int Top() const override { return top; }
  void SetLeft(int v) override { left = v; }
  void SetTop(int v) override { top = v; }
  int left = 15000, top = 360;
};

class ProgressBar : public platform::ProgressBar {
 public:
  int Value() const override { return value; }
  void SetValue(int v) override { value = v; }
  int value = 0;
};

class Timer : public platform::Timer {
 public:
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  // The interval is fixed at 60000 and cannot be set; only Enabled is recorded.
  int Interval() const override { return 60000; }
  bool enabled = true;
};

// A pane with a history: Navigate drops the forward part, as a browser does.
class Pane : public platform::BrowserPane {
 public:
  void Navigate(const std::string& url) override {
    if (fail_navigate) throw Failure("navigation refused");
    // The forward part is dropped first. With history a,b,c and index 0 after two GoBack calls,
    // navigating to d resizes the history to a, then appends d, giving a,d with index 1.
    if (index + 1 < static_cast<int>(history.size())) history.resize(index + 1);
    history.push_back(url);
    index = static_cast<int>(history.size()) - 1;
  }
  void ShowHtml(const std::string& path, const std::string& html) override {
    // Both ShowHtml and ShowSaved go through Navigate, so each adds a history entry. When
    // fail_navigate is set they throw before the html or bytes are recorded.
    Navigate(path);
    shown_html = html;
  }
  void ShowSaved(const std::string& url, const std::string& bytes,
                 const std::string& charset) override {
    Navigate(url);
    shown_saved = bytes;
    shown_charset = charset;
  }
  bool ShowsFailure() const override { return failure_in_view; }
  void GoBack() override {
    // GoBack and GoForward only move `index` and keep `history`, so a GoBack followed by a
    // GoForward returns to the same entry. At either end they throw.
    if (index <= 0) throw Failure("no page back");
    --index;
  }
  void GoForward() override {
    if (index + 1 >= static_cast<int>(history.size())) throw Failure("no page forward");
    ++index;
  }
  void Refresh() override {
    if (fail_refresh) throw Failure("refresh refused");
    // Only counted: `loading` and the history are left as they are.
    ++refreshes;
  }
  void Stop() override {
    ++stops;
    // Stop clears `loading` whether or not a page was loading, and counts the call.
    loading = false;
  }
  // An index of -1 means nothing was navigated yet, so the location is empty.
  std::string LocationURL() const override { return index < 0 ? "" : history[index]; }
  std::string LocationName() const override { return title; }
  bool IsLoading() const override { return loading; }
  void CallPageFunction(const std::string& page_url, const std::string& function,
                        const std::string& argument_json) override {
    calls.push_back({page_url, function, argument_json});
  }
  struct Call {
    std::string page, function, argument;
  };
  std::vector<Call> calls;
  // The calls of one page function, in order.
  std::vector<Call> CallsOf(const std::string& function) const {
    std::vector<Call> of;
    for (const Call& c : calls)
      if (c.function == function) of.push_back(c);
    return of;
  }
  // Held until the test hands them over with DeliverPageReads, as the event gate would.
  void ReadReceivedPage(std::function<void(const ReceivedPage&)> done) override {
    // The address is taken when the read is asked for, not when it is delivered, so a later
    // Navigate does not change which page this read answers for.
    page_reads.push_back({LocationURL(), std::move(done)});
  }
  // Answers the reads asked for so far from `received` (an address without an entry: the
  // pane shows its error page; in `unreadable`: WebKit fails to read it); how many.
  int DeliverPageReads() {
    int delivered = 0;
    // std::exchange empties page_reads before any callback runs, so reads that a callback asks for
    // wait for the next DeliverPageReads instead of being answered in this one.
    for (auto reads = std::exchange(page_reads, {}); auto& [url, done] : reads) {
      ReceivedPage page{url, {}, {}};
      // `unreadable` is checked first: an address in both sets gets a failure and no bytes, and an
      // address in neither gets empty bytes and no failure.
      if (unreadable.contains(url))
        page.failure = "unreadable";
      else if (const auto it = received.find(url); it != received.end())
        page.bytes = it->second;
      done(page);
      ++delivered;
    }
    return delivered;
  }

  std::vector<std::string> history;
  int index = -1;
  int refreshes = 0, stops = 0;
  bool fail_navigate = false, fail_refresh = false;
  std::string title;
  bool loading = false;
  std::string shown_html;  // the last page shown from memory
  std::string shown_saved, shown_charset;  // the last saved copy shown
  bool failure_in_view = false;  // the page in view is an error page
  std::map<std::string, std::string> received;  // the bytes of each page, as they came
  std::set<std::string> unreadable;
  std::vector<std::pair<std::string, std::function<void(const ReceivedPage&)>>> page_reads;
};

// Answers from a table; an address without an entry fails as `trouble` says (by default
// like an unreachable host).
class Fetch : public platform::HttpFetch {
 public:
  std::string OpenURL(const std::string& url) override {
    requests.push_back(url);
    // during_wait runs after the address is recorded but before `pages` is looked up, so it can
    // change the table or other state while the request is out.
    if (during_wait) during_wait();
    const auto it = pages.find(url);
    // Only an HttpStatus trouble carries `status`; every other kind passes 0.
    if (it == pages.end())
      throw platform::FetchFailure(trouble, "no answer from " + url,
                                   trouble == platform::FetchTrouble::HttpStatus ? status : 0);
    return it->second;
  }
  void Cancel() override { ++cancels; }

  // A background fetch waits until the test answers it with FinishBackground.
  std::unique_ptr<platform::BackgroundFetch> OpenURLAsync(
      const std::string& url, std::function<void(const platform::FetchResult&)> done) override {
    requests.push_back(url);
    // The queue and the returned handle share one answer. Cancelling through the handle, or
    // dropping it, clears `done`, and FinishBackground then skips that answer.
    auto pending = std::make_shared<PendingAnswer>(PendingAnswer{url, std::move(done), {}});
    background.push_back(pending);
    return std::make_unique<Handle>(pending);
  }
  // As a server that keeps an ETag per page in `etags`: a known one gets a 304.
  std::unique_ptr<platform::BackgroundFetch> OpenURLConditional(
      const std::string& url, const platform::PageValidators& known,
      std::function<void(const platform::FetchResult&)> done) override {
    conditions.push_back(known);
    auto handle = OpenURLAsync(url, std::move(done));
    // OpenURLAsync has just pushed this request, so back() is it. The validators sent are kept
    // there for the 304 decision.
    background.back()->known = known;
    return handle;
  }
  void CancelBackground() override {
    // `done` is cleared as well as the queue being emptied, so any handle still held elsewhere
    // refers to a cancelled answer.
    for (auto& pending : background) pending->done = nullptr;
    background.clear();
    ++background_cancels;
  }
  // Answers the oldest background fetch from `pages` (failing where there is no entry), as
  // the event gate would; false when none was waiting.
  bool FinishBackground() {
    while (!background.empty()) {
      auto pending = background.front();
      background.pop_front();
      // A cancelled entry is thrown away without counting as an answer, and the loop goes on to
      // the next one.
      if (!pending->done) continue;  // cancelled
      platform::FetchResult result;
      const auto it = pages.find(pending->url);
      result.ok = it != pages.end();
      const auto etag = etags.find(pending->url);
      if (result.ok && etag != etags.end()) {
        result.validators.etag = etag->second;
        // A 304 needs an entry in both `pages` and `etags` and a sent ETag equal to the stored
        // one. For example, etags[u]="x" with known.etag "x" gives not_modified and an empty body,
        // while "y" gives the full page carrying etag x.
        result.not_modified = pending->known.etag == etag->second;
      }
      if (result.ok) {
        if (!result.not_modified) result.body = it->second;
      } else {
        result.failure = "no answer from " + pending->url;
        result.trouble = trouble;
      }
      // `done` is moved out and cleared before it is called, so a callback that starts or cancels
      // fetches cannot run this answer again.
      auto done = std::move(pending->done);
      pending->done = nullptr;
      done(result);
      return true;
    }
    return false;
  }
  std::size_t PendingBackground() const {
    std::size_t n = 0;
    // Cancelled entries can still sit in the queue until FinishBackground drops them, so they are
    // not counted.
    for (const auto& pending : background) n += pending->done ? 1 : 0;
    return n;
  }

  std::map<std::string, std::string> pages;
  std::map<std::string, std::string> etags;  // for conditional fetches
  std::vector<std::string> requests;
  std::vector<platform::PageValidators> conditions;  // sent with each conditional fetch
  std::function<void()> during_wait;  // what happens while the fetch waits
  platform::FetchTrouble trouble = platform::FetchTrouble::NoAnswer;
  unsigned status = 500;  // for HttpStatus
  int cancels = 0;
  int background_cancels = 0;

 private:
  struct PendingAnswer {
    std::string url;
    std::function<void(const platform::FetchResult&)> done;
    platform::PageValidators known;
  };
  class Handle : public platform::BackgroundFetch {
   public:
    explicit Handle(std::shared_ptr<PendingAnswer> pending) : pending_(std::move(pending)) {}
    // Dropping the handle cancels its answer, so a fetch whose handle is released is never
    // answered.
    ~Handle() override { Cancel(); }
    void Cancel() override { pending_->done = nullptr; }

   private:
    std::shared_ptr<PendingAnswer> pending_;
  };
  std::deque<std::shared_ptr<PendingAnswer>> background;
};

class Clock : public platform::Clock {
 public:
  DateTime Now() const override { return now; }
  DateTime now{2002, 1, 11, 9, 5, 7};
};

class Clipboard : public platform::Clipboard {
 public:
  void Clear() override { text.clear(); }
  std::string GetText() override {
    // Only GetText fails when fail_read is set; SetText and Clear still work.
    if (fail_read) throw Failure("the clipboard did not answer");
    return text;
  }
  void SetText(const std::string& t) override { text = t; }
  void Cancel() override {}
  std::string text;
  bool fail_read = false;
};

class Button : public platform::Button {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  std::string caption;
  bool enabled = true;
};

class Toggle : public platform::Toggle {
 public:
  void Show(bool o, const std::string& t) override {
    on = o;
    tooltip = t;
  }
  bool on = false;
  std::string tooltip;
};

class OptionButton : public platform::OptionButton {
 public:
  bool Value() const override { return value; }
  void SetValue(bool v) override { value = v; }
  bool value = false;
};

class StatusBar : public platform::StatusBar {
 public:
  std::string Text() const override { return text; }
  void SetText(const std::string& t) override { text = t; }
  std::string text;
};

class ListBox : public platform::ListBox {
 public:
  void AddItem(const std::string& item) override { items.push_back(item); }
  void Clear() override { items.clear(); }
  void RemoveItem(int index) override {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  }
  int ListCount() const override { return static_cast<int>(items.size()); }
  // at() is used, so an index outside the list throws std::out_of_range.
  std::string Item(int index) const override { return items.at(static_cast<std::size_t>(index)); }
  std::vector<std::string> items;
};

// A socket that records what it is told. `names` stands in for the resolver; a port in
// `busy_ports` or `forbidden_ports` fails to bind as the system would refuse it.
class DatagramSocket : public platform::DatagramSocket {
 public:
  void Bind(int port) override {
    // PortInUse is checked before PortNotPermitted, so a port in both sets reports PortInUse, and
    // a failed Bind leaves bound_port unchanged.
    if (busy_ports.count(port))
      throw platform::SocketFailure(platform::SocketTrouble::PortInUse, "address in use");
    if (forbidden_ports.count(port))
      throw platform::SocketFailure(platform::SocketTrouble::PortNotPermitted, "permission denied");
    bound_port = port;
  }
  void SetRemote(const std::string& host, int port) override {
    const auto it = names.find(host);
    // The host is looked up exactly as given. An unknown host throws and leaves the previous
    // remote host, address and port as they were.
    if (it == names.end())
      throw platform::SocketFailure(platform::SocketTrouble::UnusableHost, "unusable " + host);
    remote_host = host;
    remote_address = it->second;
    remote_port = port;
  }
  std::string RemoteHost() const override { return remote_host; }
  int RemotePort() const override { return remote_port; }
  std::string RemoteAddress() const override { return remote_address; }
  void SendData(const std::string& bytes) override {
    // A send before any successful SetRemote throws; this is checked before fail_send. When either
    // check throws, nothing is added to `sent`.
    if (remote_address.empty()) throw Failure("no remote host set");
    if (fail_send) throw Failure("network unreachable");
    sent.push_back(bytes);
  }
  void Close() override {
    // Close resets only the bound port. The remote settings are kept for a test to inspect.
    bound_port = 0;
    ++closes;
  }
  void AcceptOnlyFrom(const std::string& address) override { accepted = address; }

  std::map<std::string, std::string> names{{"127.0.0.1", "127.0.0.1"},
                                           {"192.168.1.20", "192.168.1.20"},
                                           {"partner.example", "192.168.1.20"}};
  std::set<int> busy_ports, forbidden_ports;
  std::string remote_host, remote_address, accepted;
  int remote_port = 0, bound_port = 0, closes = 0;
  bool fail_send = false;
  std::vector<std::string> sent;  // raw bytes, one entry a datagram
};

// Records the notices instead of showing them.
class DesktopNotice : public platform::DesktopNotice {
 public:
  // Inactive by default, so notices are recorded unless a test sets `active`.
  bool WindowActive() const override { return active; }
  void NotifyRoom(std::size_t room_row, const std::string& text) override {
    sent.push_back({room_row, text});
  }
  void NotifyThread(const std::string& room, const std::string& number, int at,
                    const std::string& text) override {
    // The key joins room, number and position; room "a", number "123" and at 5 give "a/123#5".
    threads.push_back({room + "/" + number + "#" + std::to_string(at), text});
  }
  bool active = false;
  std::vector<std::pair<std::size_t, std::string>> sent;
  std::vector<std::pair<std::string, std::string>> threads;  // ("room/number#at", text)
};

}  // namespace nobaru::fakes

// formChat's handlers on in-memory controls and an in-memory socket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chat/form_chat.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "doubles/fakes.h"

namespace nobaru::chat {
namespace {

namespace fs = std::filesystem;

// Exactly what Separator() must produce: 74 hyphens. The join and leave notices are sent between
// two copies of it.
const std::string kSep(74, '-');

// Each notice is the name, fixed wording, an ideographic space (U+3000) and the time text exactly
// as passed in; nothing is reformatted. A chat line puts the name in full-width brackets and keeps
// the message's own spaces.
TEST(ChatTexts, NoticesAndChatLines) {
  struct Case {
    std::string made, expected;
  };
  const Case cases[] = {
      {JoinNotice("のばる太郎", "2002/01/11 9:05:07"),
       "のばる太郎があなたの「のばるチャット」に接続しました\u30002002/01/11 9:05:07"},
      {LeaveNotice("のばる太郎", "2002/01/11 9:05:07"),
       "のばる太郎が「のばるチャット」を終了しました\u30002002/01/11 9:05:07"},
      {ChatLine("のばる太郎", " こんにちは "), "（のばる太郎）\u3000 こんにちは "},
      // An empty name leaves nothing between the brackets and the notices start with "が".
      {ChatLine("", "やあ"), "（）\u3000やあ"},
      {JoinNotice("", "2002/01/11"), "があなたの「のばるチャット」に接続しました\u30002002/01/11"},
      {LeaveNotice("", "2002/01/11"), "が「のばるチャット」を終了しました\u30002002/01/11"},
      {Separator(), kSep},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

// Each PortChoice holds the port bound first and the port sent to second. With no ports given, the
// side with the option set binds 1001 and sends to 1002, and the other side swaps them, so two
// windows meet on one pair. Given ports are swapped the same way.
TEST(ChatTexts, PortsFollowTheOption) {
  EXPECT_EQ(ChoosePorts(true, {}), (PortChoice{1001, 1002}));
  EXPECT_EQ(ChoosePorts(false, {}), (PortChoice{1002, 1001}));
  EXPECT_EQ(ChoosePorts(true, {40001, 40002}), (PortChoice{40001, 40002}));
  EXPECT_EQ(ChoosePorts(false, {40001, 40002}), (PortChoice{40002, 40001}));
}

// Builds a FormChat over in-memory controls and an in-memory socket in a fresh temporary folder.
// The members are handed to the form, so each test calls a handler and then inspects the same
// objects.
class FormChatTest : public ::testing::Test {
 protected:
  FormChatTest() {
    // The pid keeps concurrent runs apart, and the counter keeps apart fixtures within one run.
    // remove_all clears a leftover folder from an earlier run that had the same pid.
    dir_ = fs::temp_directory_path() /
           ("nobaru-chat-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The dialog writes eleven lines; only the first is the chat's.
    WriteTextLines(Folder() + "nobaru.ini", {"のばる太郎", "pass", "mail", "home",
                                             "2002/01/10 8:00:00", "1", "1", "1", "1", "1", "1"});
    Make();
  }
  ~FormChatTest() override {
    // The form is destroyed first, while its folder still exists; only then is the folder removed.
    form.reset();
    fs::remove_all(dir_);
  }

  std::string Folder() const { return dir_.string() + "/"; }

  // Form_Load reads nobaru.ini only here, so tests call Make again after changing the file or the
  // socket's settings. Empty ChatPorts gives the 1001/1002 pair. The close callback only counts
  // calls, in closes.
  void Make(ChatPorts ports = {}) {
    form = std::make_unique<FormChat>(FormChatControls{THost, OSvr, CBind, LB, TInput, SB},
                                      FormChatServices{Winsock, clock, [this] { ++closes; }},
                                      dir_.string(), ports);
    form->Form_Load();
  }

  // The defaults are a literal address and the option set, so the form binds 1001.
  void Connect(const std::string& host = "192.168.1.20", bool speaks_first = true) {
    THost.text = host;
    OSvr.value = speaks_first;
    form->CBind_Click();
  }

  // Key code 13 is Enter, the only key that sends; EnterSendsTheLineShowsItAndEmptiesTheBox shows
  // other keys leave the box alone.
  void Type(const std::string& text) {
    TInput.text = text;
    form->TInput_KeyPress(13);
  }

  // Each datagram is decoded from CP932 so expectations can be written in UTF-8.
  std::vector<std::string> SentText() const {
    std::vector<std::string> text;
    for (const auto& bytes : Winsock.sent) text.push_back(Cp932ToUtf8(bytes));
    return text;
  }

  fakes::TextBox THost, TInput;
  fakes::OptionButton OSvr;
  fakes::Button CBind;
  fakes::ListBox LB;
  fakes::StatusBar SB;
  fakes::DatagramSocket Winsock;
  fakes::Clock clock;
  int closes = 0;
  std::unique_ptr<FormChat> form;

 private:
  fs::path dir_;
  // Shared by every fixture instance in the process, so each constructor gets a new folder name.
  static inline int counter_ = 0;
};

// The handle is the first line even when that line is empty. Only a missing file gives the
// fallback name, and then the status bar names the file.
TEST_F(FormChatTest, LoadReadsTheNameFromTheFirstLineOrFallsBackAndSays) {
  EXPECT_EQ(form->handle, "のばる太郎");
  EXPECT_EQ(SB.text, "");

  WriteTextLines(Folder() + "nobaru.ini", {"", "pass"});
  Make();
  EXPECT_EQ(form->handle, "");

  fs::remove(Folder() + "nobaru.ini");
  Make();
  EXPECT_EQ(form->handle, "変更してください");
  EXPECT_NE(SB.text.find("nobaru.ini"), std::string::npos) << SB.text;
}

TEST_F(FormChatTest, ConnectBindsSendsTheJoinNoticeAndLocksTheButton) {
  for (const bool speaks_first : {true, false}) {
    // The socket is reset on each pass so sent, bound_port and the name table start empty.
    Winsock = {};
    CBind.enabled = true;
    Make({40001, 40002});
    // Without an entry in names the address does not resolve. The first press therefore changes
    // nothing and the button stays enabled.
    Connect(" 192.168.1.20", speaks_first);  // unchanged: a space makes an unusable address
    EXPECT_TRUE(CBind.enabled);
    Winsock.names[" 192.168.1.20"] = "192.168.1.20";
    form->CBind_Click();

    // The remote host keeps the text as typed, space included. The join notice carries the fake
    // clock's default time, 2002/01/11 9:05:07.
    EXPECT_EQ(Winsock.remote_host, " 192.168.1.20");
    EXPECT_EQ(Winsock.remote_port, speaks_first ? 40002 : 40001);
    EXPECT_EQ(Winsock.bound_port, speaks_first ? 40001 : 40002);
    EXPECT_FALSE(CBind.enabled);
    EXPECT_EQ(
        SentText(),
        (std::vector<std::string>{
            kSep, "のばる太郎があなたの「のばるチャット」に接続しました\u30002002/01/11 9:05:07",
            kSep}));
    EXPECT_EQ(Winsock.sent[1], Utf8ToCp932(SentText()[1]));  // CP932 on the wire
    EXPECT_EQ(LB.items.size(), 0u);                          // not in one's own list
  }
  // Later changes to the address or the option touch nothing.
  THost.text = "127.0.0.1";
  OSvr.value = true;
  form->CBind_Click();
  EXPECT_EQ(Winsock.remote_host, " 192.168.1.20");
  EXPECT_EQ(Winsock.bound_port, 40002);
  EXPECT_EQ(Winsock.sent.size(), 3u);
}

// Each case: empty host, an address with three parts, port 1001 busy, or port 1001 forbidden. The
// status must start with the message, and the window must stay unbound, unsent and enabled with
// the host box untouched.
TEST_F(FormChatTest, ConnectTroubleIsSaidAndLeavesTheWindowReadyToTryAgain) {
  struct Case {
    std::string host;
    bool busy, forbidden;
    std::string said;
  } cases[] = {
      {"", false, false, "相手のIPアドレスを入力してから"},
      {"192.168.1", false, false, "相手のIPアドレス「192.168.1」は使えません"},
      {"192.168.1.20", true, false, "ポート1001は他のプログラム"},
      {"192.168.1.20", false, true, "ポート1001を使う権限がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Winsock = {};
    CBind.enabled = true;
    if (c.busy) Winsock.busy_ports.insert(1001);
    if (c.forbidden) Winsock.forbidden_ports.insert(1001);
    Make();
    Connect(c.host);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(SB.text.rfind(c.said, 0), 0u) << SB.text;
    EXPECT_TRUE(CBind.enabled);
    EXPECT_EQ(Winsock.bound_port, 0);
    EXPECT_TRUE(Winsock.sent.empty());
    EXPECT_EQ(THost.text, c.host);

    // Mended, the next press connects.
    Winsock.busy_ports.clear();
    Winsock.forbidden_ports.clear();
    Connect("192.168.1.20");
    EXPECT_FALSE(CBind.enabled);
    EXPECT_EQ(Winsock.bound_port, 1001);
    EXPECT_EQ(Winsock.sent.size(), 3u);
    EXPECT_EQ(SB.text.find("接続しました"), 0u) << SB.text;
  }
}

TEST_F(FormChatTest, EnterSendsTheLineShowsItAndEmptiesTheBox) {
  Connect();
  Winsock.sent.clear();
  TInput.text = "こんにちは";
  form->TInput_KeyPress('a');  // any other key only types
  EXPECT_TRUE(Winsock.sent.empty());
  form->TInput_KeyPress(13);
  EXPECT_EQ(SentText(), std::vector<std::string>{"（のばる太郎）\u3000こんにちは"});
  EXPECT_EQ(LB.items, SentText());
  EXPECT_EQ(TInput.text, "");

  // Enter on an empty box sends nothing and adds nothing to the list.
  form->TInput_KeyPress(13);  // empty: nothing
  EXPECT_EQ(Winsock.sent.size(), 1u);
  EXPECT_EQ(LB.items.size(), 1u);

  // What CP932 cannot carry goes as "?", and the own list shows just what went.
  Type("snow ☃");
  // The own list shows the line as it went out, "?" included, and the status bar reports the loss.
  EXPECT_EQ(SentText().back(), "（のばる太郎）\u3000snow ?");
  EXPECT_EQ(LB.items.back(), SentText().back());
  EXPECT_FALSE(SB.text.empty());
}

TEST_F(FormChatTest, WhatCannotBeSentIsSaidAndStaysInTheBox) {
  // Sending before connecting is refused, and the text stays for a later try.
  Type("早すぎ");  // before 接続
  EXPECT_EQ(SB.text.find("先に「接続」を押してください"), 0u) << SB.text;
  EXPECT_EQ(TInput.text, "早すぎ");
  EXPECT_TRUE(Winsock.sent.empty());

  Connect();
  Winsock.sent.clear();
  // 'x' is one CP932 byte, so a message of kLargestPayload minus the prefix length fills the
  // datagram exactly. For example, with a 20-byte prefix the message has kLargestPayload−20 bytes,
  // and one more x is one byte over.
  const std::string fits(kLargestPayload - Utf8ToCp932(ChatLine("のばる太郎", "")).size(), 'x');
  Type(fits);  // exactly one full datagram
  ASSERT_EQ(Winsock.sent.size(), 1u);
  EXPECT_EQ(Winsock.sent[0].size(), kLargestPayload);
  Type(fits + "x");
  EXPECT_EQ(SB.text.find("メッセージが長すぎて送れません"), 0u) << SB.text;
  EXPECT_EQ(TInput.text, fits + "x");
  EXPECT_EQ(Winsock.sent.size(), 1u);
  EXPECT_EQ(LB.items.size(), 1u);

  // A failed send reports the error, keeps the text in the box, and adds nothing to the list.
  Winsock.fail_send = true;
  Type("届かない");
  EXPECT_EQ(SB.text.find("メッセージを送れませんでした"), 0u) << SB.text;
  EXPECT_EQ(TInput.text, "届かない");
  EXPECT_EQ(LB.items.size(), 1u);
}

TEST_F(FormChatTest, OnlyThePartnersDatagramsAreShown) {
  // Connecting by name makes the resolved address the partner. Only the sender address is checked:
  // port 5555 is accepted, and the address ending in 66 is dropped and named in the status.
  Connect("partner.example");  // by name: the resolved address is the partner's
  Winsock.DataArrival.emit(Utf8ToCp932("（花子）\u3000やあ"), "192.168.1.20", 1002);
  Winsock.DataArrival.emit(Utf8ToCp932("偽物"), "192.168.1.66", 1002);
  Winsock.DataArrival.emit(std::string("\x82\xA0\r\nok", 6), "192.168.1.20", 5555);
  // CP932 bytes are decoded for display, and CR LF inside a datagram is kept as it came.
  EXPECT_EQ(LB.items, (std::vector<std::string>{"（花子）\u3000やあ", "あ\r\nok"}));
  EXPECT_NE(SB.text.find("192.168.1.66"), std::string::npos) << SB.text;

  // A socket error is reported with its text. It does not re-enable the button or change the
  // remote host.
  Winsock.Error.emit("Connection refused");
  EXPECT_EQ(SB.text, "通信エラーが起きました（Connection refused）");
  EXPECT_FALSE(CBind.enabled);
  EXPECT_EQ(Winsock.remote_host, "partner.example");
}

// A NUL is shown as U+2400, so the text after it is not cut off. Tabs and line breaks pass through
// unchanged.
TEST(ChatTexts, ANulShowsAndHidesNothing) {
  EXPECT_EQ(ShownLine(std::string("（花子）") + '\0' + "あと"), "（花子）\u2400あと");
  EXPECT_EQ(ShownLine(std::string("\0\0", 2)), "\u2400\u2400");
  EXPECT_EQ(ShownLine("a\tb\r\nc"), "a\tb\r\nc");  // as it came
}

// The newest lines stay, as many as fit both bounds; the newest always.
TEST(ChatTexts, TheListKeepsTheNewestLinesWithinItsBounds) {
  // Add returns how many of the oldest lines it removed. With {kMaxBytes, 1}, the one-byte line
  // exceeds the byte bound, so the first line goes and Add returns 1. A single line over the bound
  // is kept alone.
  const std::size_t kBig = 65000;
  struct Case {
    std::vector<std::size_t> lines;
    std::vector<std::size_t> gone;  // after each line
  } cases[] = {
      {{10, 20, 30}, {0, 0, 0}},
      {{ShownLines::kMaxBytes, 1}, {0, 1}},
      {{ShownLines::kMaxBytes + 5}, {0}},  // one line past the bound stays alone
      {{ShownLines::kMaxBytes - 10, 10, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    ShownLines shown;
    std::vector<std::size_t> gone;
    for (std::size_t line : c.lines) gone.push_back(shown.Add(line));
    EXPECT_EQ(gone, c.gone);
  }
  ShownLines many;
  std::size_t kept = 0;
  // Each Add adds one line and removes the returned count, so kept ends at the number still held:
  // kMaxLines for tiny lines, kMaxBytes/kBig for 65000-byte lines.
  for (std::size_t i = 0; i < 3000; ++i) kept += 1 - many.Add(1);
  EXPECT_EQ(kept, ShownLines::kMaxLines);
  ShownLines big;
  kept = 0;
  for (std::size_t i = 0; i < 3000; ++i) kept += 1 - big.Add(kBig);
  EXPECT_EQ(kept, ShownLines::kMaxBytes / kBig);
}

TEST_F(FormChatTest, AFloodOfLongLinesKeepsTheNewestAndOnlyThePartnerIsAccepted) {
  Connect("partner.example");
  // Connecting tells the socket which single address to accept, the resolved partner's.
  EXPECT_EQ(Winsock.accepted, "192.168.1.20");
  Winsock.StrangerDropped.emit("192.168.1.66");
  EXPECT_EQ(SB.text, "相手（192.168.1.20）以外の192.168.1.66から届いたデータは表示しません");
  // The 3000 datagrams, each close to 65000 bytes, must leave only as many lines as the byte bound
  // allows, the newest last.
  for (int i = 0; i < 3000; ++i)
    Winsock.DataArrival.emit(std::to_string(i) + std::string(64994, 'x'), "192.168.1.20", 1002);
  ASSERT_EQ(LB.items.size(), ShownLines::kMaxBytes / 65000);
  EXPECT_EQ(LB.items.back().substr(0, 4), "2999");
  // The socket reports how many datagrams it could not deliver, and the status bar repeats the
  // count.
  Winsock.DatagramsLost.emit(40);
  EXPECT_EQ(SB.text, "受け取りが追いつかず、相手からのメッセージ 40 件を表示できませんでした");
  // Command1 empties the list, so the next datagram is shown alone, with its NUL made visible.
  form->Command1_Click();
  Winsock.DataArrival.emit(std::string("a\0b", 3), "192.168.1.20", 1002);
  EXPECT_EQ(LB.items, std::vector<std::string>{"a\u2400b"});
}

TEST_F(FormChatTest, EndChatSendsTheLeaveNoticeWhenConnectedAndAlwaysCloses) {
  // Closing without a connection sends nothing and says nothing, but still runs the close callback
  // once.
  form->CClose_Click();  // never connected: nothing goes, nothing is said
  EXPECT_TRUE(Winsock.sent.empty());
  EXPECT_EQ(SB.text, "");
  EXPECT_EQ(closes, 1);

  Make();
  Connect();
  Winsock.sent.clear();
  // The hour is written without padding while minutes and seconds have two digits, as 23:59:01
  // shows.
  clock.now = {2002, 1, 11, 23, 59, 1};
  form->CClose_Click();
  EXPECT_EQ(
      SentText(),
      (std::vector<std::string>{
          kSep, "のばる太郎が「のばるチャット」を終了しました\u30002002/01/11 23:59:01", kSep}));
  EXPECT_EQ(closes, 2);

  Make();
  Connect();
  // Even when the leave notice cannot be sent, the close callback still runs.
  Winsock.fail_send = true;
  form->CClose_Click();  // errors are ignored
  EXPECT_EQ(closes, 3);
}

// Command1 clears only the list and Command2 only the input box. The three datagrams from
// connecting stay the only ones sent.
TEST_F(FormChatTest, ClearButtonsEmptyTheListAndTheBoxAndSendNothing) {
  Connect();
  Winsock.DataArrival.emit("a", "192.168.1.20", 1002);
  TInput.text = "下書き";
  form->Command1_Click();
  EXPECT_TRUE(LB.items.empty());
  EXPECT_EQ(TInput.text, "下書き");
  form->Command2_Click();
  EXPECT_EQ(TInput.text, "");
  EXPECT_EQ(Winsock.sent.size(), 3u);
}

}  // namespace
}  // namespace nobaru::chat

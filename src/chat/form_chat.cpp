#include "chat/form_chat.h"

#include <vector>

#include "core/cp932.h"
#include "core/date_time.h"
#include "core/failure.h"
#include "core/settings_file.h"
#include "core/text_file.h"

namespace nobaru::chat {

namespace {

constexpr int kEnter = 13;

std::string Port(int port) { return std::to_string(port); }

}  // namespace

PortChoice ChoosePorts(bool OSvr, const ChatPorts& ports) {
  return OSvr ? PortChoice{ports.first, ports.second} : PortChoice{ports.second, ports.first};
}

std::string Separator() { return std::string(74, '-'); }

std::string JoinNotice(const std::string& handle, const std::string& date_time) {
  return handle + "があなたの「のばるチャット」に接続しました　" + date_time;
}

std::string LeaveNotice(const std::string& handle, const std::string& date_time) {
  return handle + "が「のばるチャット」を終了しました　" + date_time;
}

std::string ChatLine(const std::string& handle, const std::string& text) {
  return "（" + handle + "）　" + text;
}

std::string ShownLine(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\0')
      shown += "\u2400";  // ␀
    else
      shown += c;
  }
  return shown;
}

std::size_t ShownLines::Add(std::size_t bytes) {
  sizes_.push_back(bytes);
  total_ += bytes;
  std::size_t gone = 0;
  while (sizes_.size() > 1 && (sizes_.size() > kMaxLines || total_ > kMaxBytes)) {
    total_ -= sizes_.front();
    sizes_.pop_front();
    ++gone;
  }
  return gone;
}

void ShownLines::Clear() {
  sizes_.clear();
  total_ = 0;
}

FormChat::FormChat(FormChatControls controls, FormChatServices services, std::string Path_Name,
                   ChatPorts ports)
    : c_(controls), s_(std::move(services)), path_name_(std::move(Path_Name)), ports_(ports) {
  arrival_ = s_.Winsock.DataArrival.connect(sigc::mem_fun(*this, &FormChat::Winsock_DataArrival));
  error_ = s_.Winsock.Error.connect(sigc::mem_fun(*this, &FormChat::Winsock_Error));
  stranger_ =
      s_.Winsock.StrangerDropped.connect(sigc::mem_fun(*this, &FormChat::Winsock_StrangerDropped));
  lost_ = s_.Winsock.DatagramsLost.connect(sigc::mem_fun(*this, &FormChat::Winsock_DatagramsLost));
}

FormChat::~FormChat() {
  arrival_.disconnect();
  error_.disconnect();
  stranger_.disconnect();
  lost_.disconnect();
}

void FormChat::Show(const std::string& line) {
  c_.LB.AddItem(line);
  for (std::size_t gone = shown_.Add(line.size()); gone > 0; --gone) c_.LB.RemoveItem(0);
}

void FormChat::Form_Load() {
  std::string folder = path_name_;
  if (folder.empty() || folder.back() != '/') folder += '/';
  try {
    const std::vector<std::string> lines = ReadTextLines(folder + kSettingsFileName);
    if (lines.empty()) throw Failure("the settings file is empty");
    handle = lines.front();
  } catch (const Failure&) {
    // Before the main window has first closed there is no file yet: chat under the name
    // the main window shows, and say so.
    handle = kDefaultHandle;
    c_.SB.SetText(std::string("「") + kSettingsFileName + "」を読めないため、チャットの名前は「" +
                  handle + "」です");
  }
}

std::string FormChat::Send(const std::string& text) {
  const std::string bytes = Utf8ToCp932(text);
  if (bytes.size() > kLargestPayload)
    throw platform::SocketFailure(platform::SocketTrouble::TooLong,
                                  std::to_string(bytes.size()) + " bytes");
  s_.Winsock.SendData(bytes);
  return Cp932ToUtf8(bytes);
}

void FormChat::CBind_Click() {
  if (connected_) return;
  const std::string now = DateTimeText(s_.clock.Now());
  const std::string host = c_.THost.Text();
  const PortChoice ports = ChoosePorts(c_.OSvr.Value(), ports_);

  // Each trouble leaves the window as it was, so the user can mend it and press again.
  if (host.empty()) {
    c_.SB.SetText("相手のIPアドレスを入力してから「接続」を押してください");
    return;
  }
  try {
    s_.Winsock.SetRemote(host, ports.remote);
  } catch (const Failure&) {
    c_.SB.SetText("相手のIPアドレス「" + host +
                  "」は使えません。相手のIPv4アドレス（例 192.168.1.20）を入力してください");
    return;
  }
  try {
    s_.Winsock.Bind(ports.local);
  } catch (const platform::SocketFailure& e) {
    switch (e.trouble) {
      case platform::SocketTrouble::PortInUse:
        c_.SB.SetText("ポート" + Port(ports.local) +
                      "は他のプログラム（別ののばるチャットなど）が使っているため接続できません");
        break;
      case platform::SocketTrouble::PortNotPermitted:
        c_.SB.SetText(
            "ポート" + Port(ports.local) +
            "を使う権限がありません。READMEの「チャットのポート」の手順で許可してください");
        break;
      default:
        c_.SB.SetText("ポート" + Port(ports.local) + "を使えません（" + e.what() + "）");
    }
    return;
  } catch (const Failure& e) {
    c_.SB.SetText("ポート" + Port(ports.local) + "を使えません（" + e.what() + "）");
    return;
  }
  connected_ = true;
  partner_address_ = s_.Winsock.RemoteAddress();
  s_.Winsock.AcceptOnlyFrom(partner_address_);
  c_.CBind.SetEnabled(false);
  c_.SB.SetText("接続しました（ポート" + Port(ports.local) + "で受信、" + host + "のポート" +
                Port(ports.remote) + "へ送信）");
  try {
    Send(Separator());
    Send(JoinNotice(handle, now));
    Send(Separator());
  } catch (const Failure& e) {
    c_.SB.SetText(std::string("接続の知らせを相手に送れませんでした（") + e.what() + "）");
  }
}

void FormChat::TInput_KeyPress(int KeyAscii) {
  if (KeyAscii != kEnter) return;
  const std::string text = c_.TInput.Text();
  if (text.empty()) return;
  // What was typed stays in the box until it has gone out.
  if (!connected_) {
    c_.SB.SetText("先に「接続」を押してください。メッセージはまだ送っていません");
    return;
  }
  const std::string line = ChatLine(handle, text);
  std::string sent;
  try {
    sent = Send(line);
  } catch (const platform::SocketFailure& e) {
    if (e.trouble == platform::SocketTrouble::TooLong)
      c_.SB.SetText("メッセージが長すぎて送れません（" + std::to_string(Utf8ToCp932(line).size()) +
                    "バイト、上限" + std::to_string(kLargestPayload) +
                    "バイト）。分けて送ってください");
    else
      c_.SB.SetText(std::string("メッセージを送れませんでした（") + e.what() + "）");
    return;
  } catch (const Failure& e) {
    c_.SB.SetText(std::string("メッセージを送れませんでした（") + e.what() + "）");
    return;
  }
  // The own list shows what the partner receives, also where CP932 had no character.
  Show(ShownLine(sent));
  c_.TInput.SetText("");
  c_.SB.SetText(sent == line ? "" : "送れない文字を「?」に置き換えて送りました");
}

void FormChat::Winsock_DataArrival(const std::string& bytes, const std::string& sender_host, int) {
  if (!connected_ || sender_host != partner_address_) return Winsock_StrangerDropped(sender_host);
  Show(ShownLine(Cp932ToUtf8(bytes)));
}

void FormChat::Winsock_StrangerDropped(const std::string& sender_host) {
  c_.SB.SetText("相手（" + partner_address_ + "）以外の" + sender_host +
                "から届いたデータは表示しません");
}

void FormChat::Winsock_DatagramsLost(std::size_t count) {
  c_.SB.SetText("受け取りが追いつかず、相手からのメッセージ " + std::to_string(count) +
                " 件を表示できませんでした");
}

void FormChat::Winsock_Error(const std::string& description) {
  c_.SB.SetText("通信エラーが起きました（" + description + "）");
}

void FormChat::CClose_Click() {
  const std::string now = DateTimeText(s_.clock.Now());
  // Leaving never fails: nothing sent is no reason to stay.
  if (connected_) {
    TryStep([&] { Send(Separator()); });
    TryStep([&] { Send(LeaveNotice(handle, now)); });
    TryStep([&] { Send(Separator()); });
  }
  s_.close_window();
}

void FormChat::Command1_Click() {
  c_.LB.Clear();
  shown_.Clear();
}

void FormChat::Command2_Click() { c_.TInput.SetText(""); }

}  // namespace nobaru::chat

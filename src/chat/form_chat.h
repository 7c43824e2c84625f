#pragma once

#include <sigc++/connection.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/datagram_socket.h"

namespace nobaru::chat {

// The two fixed ports. The side that speaks first binds `first` and sends to `second`;
// the other side the other way round.
struct ChatPorts {
  int first = 1001;
  int second = 1002;
};

struct PortChoice {
  int local;   // bound, receives
  int remote;  // sent to
  bool operator==(const PortChoice&) const = default;
};

// The ports for the state of `OSvr`.
PortChoice ChoosePorts(bool OSvr, const ChatPorts& ports);

// The most an IPv4 datagram can carry.
inline constexpr std::size_t kLargestPayload = 65507;

// The datagram texts, before their encoding to CP932.
std::string Separator();
std::string JoinNotice(const std::string& handle, const std::string& date_time);
std::string LeaveNotice(const std::string& handle, const std::string& date_time);
std::string ChatLine(const std::string& handle, const std::string& text);

// A datagram's text as its list line shows it: a NUL, which would end the text where the
// toolkit reads it, shows as its picture "␀" and the rest of the line with it.
std::string ShownLine(const std::string& text);

// The lines the list keeps: the newest, at most kMaxLines of them and kMaxBytes in all
// (the newest one always stays), so a flood of long lines cannot fill the memory.
class ShownLines {
 public:
  static constexpr std::size_t kMaxLines = 1000;
  static constexpr std::size_t kMaxBytes = 1024 * 1024;
  // A line of `bytes` joins the list: how many of the oldest lines leave it.
  std::size_t Add(std::size_t bytes);
  void Clear();

 private:
  std::deque<std::size_t> sizes_;
  std::size_t total_ = 0;
};

// The controls of formChat that its handlers read or write.
struct FormChatControls {
  platform::TextBox& THost;
  platform::OptionButton& OSvr;
  platform::Button& CBind;
  platform::ListBox& LB;
  platform::TextBox& TInput;
  platform::StatusBar& SB;
};

// What the chat window needs from the machine.
struct FormChatServices {
  platform::DatagramSocket& Winsock;
  platform::Clock& clock;
  // Closes the window; closing releases the socket.
  std::function<void()> close_window;
};

// formChat: the chat window's variable and handlers.
class FormChat {
 public:
  // `Path_Name` is the program folder, ending in "/".
  FormChat(FormChatControls controls, FormChatServices services, std::string Path_Name,
           ChatPorts ports = {});
  ~FormChat();
  FormChat(const FormChat&) = delete;
  FormChat& operator=(const FormChat&) = delete;

  void Form_Load();
  void CBind_Click();
  void TInput_KeyPress(int KeyAscii);
  void Winsock_DataArrival(const std::string& bytes, const std::string& sender_host,
                           int sender_port);
  void Winsock_Error(const std::string& description);
  // The socket dropped a stranger's datagrams, or datagrams it could not keep while the
  // program was busy.
  void Winsock_StrangerDropped(const std::string& sender_host);
  void Winsock_DatagramsLost(std::size_t count);
  void CClose_Click();
  void Command1_Click();
  void Command2_Click();

  // Variable of formChat.
  std::string handle;

 private:
  // Sends one text as CP932; the text as it went out, decoded back.
  std::string Send(const std::string& text);
  // Appends a line to LB, and lets the oldest go beyond what the list keeps.
  void Show(const std::string& line);

  FormChatControls c_;
  FormChatServices s_;
  std::string path_name_;
  ChatPorts ports_;
  bool connected_ = false;
  // Only datagrams from here are the partner's.
  std::string partner_address_;
  ShownLines shown_;
  sigc::connection arrival_, error_, stranger_, lost_;
};

}  // namespace nobaru::chat

#pragma once

#include <sigc++/connection.h>

#include <cstddef>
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
  void CClose_Click();
  void Command1_Click();
  void Command2_Click();

  // Variable of formChat.
  std::string handle;

 private:
  // Sends one text as CP932; the text as it went out, decoded back.
  std::string Send(const std::string& text);

  FormChatControls c_;
  FormChatServices s_;
  std::string path_name_;
  ChatPorts ports_;
  bool connected_ = false;
  // Only datagrams from here are the partner's.
  std::string partner_address_;
  sigc::connection arrival_, error_;
};

}  // namespace nobaru::chat

// A received datagram of any bytes: shown as text from the partner, refused from
// anyone else, never more than one line in the list, which keeps its newest lines.
#include <string>

#include "chat/form_chat.h"
#include "core/cp932.h"
#include "core/utf8.h"
#include "doubles/fakes.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::chat;
using nobaru::fuzz::Check;

namespace {

struct Window {
  fakes::TextBox THost, TInput;
  fakes::OptionButton OSvr;
  fakes::Button CBind;
  fakes::ListBox LB;
  fakes::StatusBar SB;
  fakes::DatagramSocket Winsock;
  fakes::Clock clock;
  FormChat form{FormChatControls{THost, OSvr, CBind, LB, TInput, SB},
                FormChatServices{Winsock, clock, [] {}}, fuzz::ScratchFolder()};
  Window() {
    form.Form_Load();
    THost.text = "192.168.1.20";
    Winsock.names["192.168.1.20"] = "192.168.1.20";
    form.CBind_Click();
    if (CBind.enabled) fuzz::Broken("the chat connects to its partner");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Window w;
  const std::string bytes(fuzz::Input(data, size));
  const bool from_partner = size == 0 || data[0] % 4 != 0;
  // The list keeps its newest lines: it is left to the window, which bounds it.
  const std::size_t before = w.LB.items.size();
  w.Winsock.DataArrival.emit(bytes, from_partner ? "192.168.1.20" : "192.168.1.21", 1002);
  if (from_partner) {
    Check(!w.LB.items.empty() && w.LB.items.size() <= before + 1,
          "a datagram from the partner is one line in the list");
    Check(IsValidUtf8(w.LB.items.back()), "what is shown is text");
    Check(w.LB.items.back() == ShownLine(Cp932ToUtf8(bytes)),
          "the datagram is read as CP932, a NUL shown as a sign");
  } else {
    Check(w.LB.items.size() == before, "a stranger's datagram is not shown");
    Check(IsValidUtf8(w.SB.text), "the status text stays text");
  }
  return 0;
}

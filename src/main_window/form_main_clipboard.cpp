// The tools in the strip between the panes: copy the address, quote the clipboard text,
// clear the thread number, open a thread by number.

#include "board/clipboard_tools.h"
#include "board/thread_address.h"
#include "core/failure.h"
#include "main_window/form_main.h"

namespace nobaru::main_window {

void FormMain::cmdCopyUrl_Click() {
  const std::string u = board::CopyUrlText(c_.WB1.LocationURL());
  s_.clipboard.Clear();
  s_.clipboard.SetText(u);
}

void FormMain::commandInyou_Click() {
  std::string text;
  try {
    text = s_.clipboard.GetText();
  } catch (const Failure&) {
    // Quoting an unread text would replace what the user copied with a bare ">>".
    c_.textURL.SetText("クリップボードを読めませんでした（引用符号は付けていません）");
    return;
  }
  s_.clipboard.Clear();
  s_.clipboard.SetText(board::QuoteText(text));
}

void FormMain::commandMSGNoClear_Click() { c_.textMSGNo.SetText(""); }

void FormMain::cmdShowSled_Click() {
  // Anything but a thread number opens the board's "not found" page and nothing else.
  const std::string number = board::TrimmedThreadNumber(c_.textMSGNo.Text());
  if (!board::IsThreadNumber(number)) {
    c_.textURL.SetText("スレッド番号（6桁の数字）を入れてから「表示」を押してください");
    return;
  }
  c_.WB1.Navigate(board::KunedoThreadUrl(endpoints_.BoardBaseUrl, number));
}

}  // namespace nobaru::main_window

// The board's own form for a new thread in the current room.

#include "core/failure.h"
#include "main_window/form_main.h"

namespace nobaru::main_window {

void FormMain::cmdPost_Click() {
  // Where a navigation leads is the pane's affair: neither outcome is checked.
  TryStep(
      [&] { c_.WB1.Navigate(endpoints_.BoardBaseUrl + "program/new_sl.php3?room_name=" + para0); });
  TryStep([&] { c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "index2.htm"); });
  // No thread is open any more: a full-width blank, not an empty box.
  c_.txtAllComment.SetText("　");
  c_.txtLastCommentNo.SetText("　");
}

}  // namespace nobaru::main_window

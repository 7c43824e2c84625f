// The main window as most end-to-end tests open it: a fresh program folder, one
// nobaru-board for the test suite, the shared services, and the window showing the help.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/room_table.h"
#include "main_window/form_main_view.h"
#include "platform/event_gate.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/webkit_pane.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {

inline constexpr std::chrono::seconds kLoad{20};

using nobaru::testing::BoardEndpoints;

// "file:///…" for a local path.
std::string FileUri(const std::string& path);

// Runs a script in a pane and returns its value as text ("error: …" when it threw).
std::string Evaluate(platform::gtk::WebKitPane& pane, const std::string& script);

// With NOBARU_E2E_PICTURES set to a folder, saves what `window` shows as NAME.png there,
// for a person to look at; does nothing otherwise.
void SavePicture(Gtk::Window& window, const std::string& name);

class MainWindowFixture : public ::testing::Test {
 protected:
  // `folder_prefix` names the temporary program folder ("nobaru-main-").
  explicit MainWindowFixture(std::string folder_prefix)
      : folder_prefix_(std::move(folder_prefix)) {}

  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Makes the folder, puts the board back to normal, opens the window and waits until the
  // main pane shows the help; the board's status is put back to normal again afterwards.
  void SetUp() override;
  void TearDown() override;

  // Runs before the window opens, for a test that needs files in the folder or a board
  // in a given state.
  virtual void BeforeWindow() {}
  // Opens the window on the folder (closing the one open, as a restart does) and waits
  // until the main pane shows the help.
  void OpenWindow();

  // The pane has reported `url` last, shows it, and has nothing more under way.
  static bool Shown(platform::gtk::WebKitPane& pane, const std::vector<std::string>& loads,
                    const std::string& url);
  void Click(const std::string& name);
  std::string Text(const std::string& name);

  static std::unique_ptr<nobaru::testing::BoardProcess> board_;
  std::string dir_;  // the program folder, with its trailing "/"
  Endpoints endpoints_;
  platform::gtk::DesktopServices services_{platform::ProgramGate()};
  std::unique_ptr<main_window::FormMainView> view_;
  // Every address each pane reported as loaded, in order.
  std::vector<std::string> wb1_loads_, wb2_loads_;

 private:
  std::string folder_prefix_;
};

}  // namespace nobaru::e2e

// End-to-end tests run real widgets on a real display. Without one they must fail,
// not skip: a run that tested nothing is not a pass.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check()) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "nobaru_e2e_tests: FAILED: no display could be opened (DISPLAY=%s, "
                 "WAYLAND_DISPLAY=%s). Run under scripts/with-display.sh.\n",
                 x11 ? x11 : "(unset)", wayland ? wayland : "(unset)");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}

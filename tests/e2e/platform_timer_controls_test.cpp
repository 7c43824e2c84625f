// GlibTimer and the control adapters.
#include <gtest/gtest.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/progressbar.h>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/glib_timer.h"
#include "platform/gtk/gtk_controls.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;

TEST(TimerTest, TicksOnlyWhileEnabledAndNeverPilesUpBehindABusyHandler) {
  EventGate gate;
  int ticks = 0;
  GlibTimer timer(gate, 20, [&] { ++ticks; });
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 20);
  // A wait whose condition is never true just lets the full 100 ms pass, so the timer gets time to
  // tick if it wrongly starts enabled.
  WaitUntil([] { return false; }, 100ms);
  EXPECT_EQ(ticks, 0) << "a timer starts disabled";

  timer.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }, 5s));

  // A handler that waits 300 ms lets about fifteen expiries pass: one tick follows it.
  int ticks_during = -1;
  gate.Post([&] {
    ticks = 0;
    WaitUntil([] { return false; }, 300ms);
    // The checks after Post expect the handler to have finished: no tick ran inside it (0), and
    // exactly one came after it (1), not one per missed 20 ms expiry.
    ticks_during = ticks;
  });
  EXPECT_EQ(ticks_during, 0);
  EXPECT_EQ(ticks, 1);

  timer.SetEnabled(false);
  const int before = ticks;
  WaitUntil([] { return false; }, 100ms);
  EXPECT_EQ(ticks, before);
}

TEST(ControlsTest, PictureMovesInTwipsListKeepsItemsProgressKeepsItsRange) {
  Gtk::Fixed fixed;
  Gtk::Label picture("p");
  fixed.put(picture, 10, 20);
  // Positions are in twips, 15 per pixel: the label put at (10, 20) px reads as 150 and 300.
  PictureControl image(fixed, picture);
  EXPECT_EQ(image.Left(), 150);
  EXPECT_EQ(image.Top(), 300);
  // 9855 / 15 = 657 px and 1500 / 15 = 100 px, which the checks below read back from the child's
  // transform.
  image.SetLeft(9855);
  image.SetTop(1500);
  float x = 0, y = 0;
  gsk_transform_to_translate(
      gtk_fixed_get_child_transform(fixed.gobj(), GTK_WIDGET(picture.gobj())), &x, &y);
  EXPECT_FLOAT_EQ(x, 657.0f);
  EXPECT_FLOAT_EQ(y, 100.0f);
  EXPECT_EQ(image.Left(), 9855);

  Gtk::ListBox list_box;
  ListControl list(list_box);
  list.AddItem("一");
  list.AddItem("二");
  EXPECT_EQ(list.ListCount(), 2);
  EXPECT_EQ(list.Item(1), "二");
  // Items are indexed from 0, so with two items index 2 is out of range and throws Failure.
  EXPECT_THROW(list.Item(2), Failure);
  list.Clear();
  EXPECT_EQ(list.ListCount(), 0);
  // Clear must also drop the rows from the GTK list box itself.
  EXPECT_EQ(list_box.get_row_at_index(0), nullptr);

  Gtk::ProgressBar bar;
  ProgressControl progress(bar);
  // A value of 99 shows as a fraction of 0.99, so the range is 0 to 100; values outside it throw
  // and leave 99 in place.
  progress.SetValue(99);
  EXPECT_DOUBLE_EQ(bar.get_fraction(), 0.99);
  EXPECT_THROW(progress.SetValue(101), Failure);
  EXPECT_THROW(progress.SetValue(-1), Failure);
  EXPECT_EQ(progress.Value(), 99);

  Gtk::Label label("x");
  LabelControl caption(label, Rgb{0, 0, 192});
  caption.SetBackColor(Rgb{255, 0, 0});
  EXPECT_EQ(caption.BackColor(), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace nobaru::platform::gtk

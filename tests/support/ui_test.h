#pragma once
// A test of the interface model: a quiet main loop on the virtual clock, fixed text metrics, the
// light appearance, animations on, and helpers that put controllers into shown windows.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace testing_support {

class UITest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible key window of the size with the controller as its root, laid out.
  std::shared_ptr<ui::Window> showInWindow(const std::shared_ptr<ui::ViewController>& root,
                                           ui::Size size = {1024, 768});
  // Runs what is ready now (one or more turns, no time passes).
  void runTurn();
  // Moves the virtual clock, running what falls due.
  void advance(double seconds);
};

}  // namespace testing_support

#include <ostream>

// Readable values in test failures.
namespace ui {
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}
inline void PrintTo(const EdgeInsets& e, std::ostream* os) {
  *os << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}
}  // namespace ui

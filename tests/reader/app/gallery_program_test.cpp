// The page's gallery: its pictures in a popover, and one of them opened in the picture viewer.
#include <gtest/gtest.h>

#include <vector>

#include "tests/reader/app/program_fixture.h"

namespace {

using program_test::ProgramTest;
using program_test::Widget;

bool isGalleryTitle(const Widget& widget) {
  return widget.shown() && widget.within("GtkPopover") && widget.type == "GtkLabel" && widget.text == "Gallery";
}

TEST_F(ProgramTest, ThePictureViewerOpensAboveTheGallery) {
  // The book opens at its cover page, which holds its two pictures.
  ASSERT_TRUE(open("草枕")) << program_.output();
  // The page's more-actions button: the rightmost share symbol (the library's own is left of the page).
  std::optional<Widget> more;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        more.reset();
        for (const auto& widget : program_.widgets()) {
          if (widget.shown() && widget.detail("icon") == "emblem-shared-symbolic" && (!more || widget.x > more->x))
            more = widget;
        }
        return more && more->x > 400;
      },
      program_test::kDeadline));
  ASSERT_TRUE(program_.click(*more));
  ASSERT_TRUE(program_.clickSteady([](const Widget& widget) {
    return widget.shown() && widget.within("GtkPopover") && widget.text == "Gallery" && !isGalleryTitle(widget);
  })) << "the more-actions menu did not offer the gallery";
  ASSERT_TRUE(program_.waitForWidget(isGalleryTitle)) << "the gallery did not open";

  // A click on the first picture opens the viewer over the window; the gallery waits under it.
  auto isFirstPicture = [](const Widget& widget) {
    return widget.shown() && widget.within("GtkPopover") && widget.detail("target") == "0" && widget.width == widget.height &&
           widget.x < widget.width;  // at the start of the first row
  };
  ASSERT_TRUE(program_.clickSteady(isFirstPicture)) << "the gallery shows no picture";
  auto count = program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.text == "1 / 2" && !widget.within("GtkPopover");
  });
  ASSERT_TRUE(count) << "the viewer did not show the first picture";
  EXPECT_TRUE(program_.waitForNoWidget(isGalleryTitle)) << "the gallery's popover stays drawn above the viewer";

  // The viewer is a sheet over the dimmed window: its black pager and the next picture beside the
  // shown one stay inside it. The sheet: the widest widget the count lies in that the window is wider than.
  std::optional<Widget> sheet;
  std::vector<Widget> path;  // the widgets the one read lies in, outermost first
  for (const auto& widget : program_.widgets()) {
    while (!path.empty() && path.back().depth >= widget.depth) path.pop_back();
    if (widget.xWindow == count->xWindow && widget.type == count->type && widget.text == count->text &&
        !widget.within("GtkPopover")) {
      for (const auto& outer : path)
        if (outer.x > 0 && (!sheet || outer.width > sheet->width)) sheet = outer;
      break;
    }
    path.push_back(widget);
  }
  ASSERT_TRUE(sheet) << "no sheet around the viewer";
  // Right of the sheet, below its bar: the dimmed page, not the viewer's black, once the sheet has come to rest.
  constexpr int kStrip = 8, kBar = 60;
  double black = 1;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        auto picture = program_.picture(sheet->xWindow);
        int right = sheet->x + sheet->width + 1, height = sheet->height - 2 * kBar;
        if (picture.empty() || right + kStrip > picture.width || height <= 0) return false;
        black = static_cast<double>(picture.countNear(right, sheet->y + kBar, kStrip, height, 0, 0, 0, 16)) / (kStrip * height);
        return black < 0.5;
      },
      program_test::kDeadline))
      << "the viewer draws past its sheet's right edge: " << black * 100 << "% of the strip beside it is black"
      << " (sheet " << sheet->type << " at " << sheet->x << "," << sheet->y << " " << sheet->width << "x" << sheet->height << ")";
}

}  // namespace

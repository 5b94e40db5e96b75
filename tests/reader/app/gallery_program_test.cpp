// The page's gallery: its pictures in a popover, and one of them opened in the picture viewer.
#include <gtest/gtest.h>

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
  EXPECT_TRUE(program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.text == "1 / 2" && !widget.within("GtkPopover");
  })) << "the viewer did not show the first picture";
  EXPECT_TRUE(program_.waitForNoWidget(isGalleryTitle)) << "the gallery's popover stays drawn above the viewer";
}

}  // namespace

/*
 * Builds a fixed-size image view that loops through four frames drawn in code; the factories
 * create it, give it the frames and start it, so a returned view is already animating.
 */
#include "toolkit/ui/wpj_activity_indicator_view.h"

#include "platform/ui/screen.h"

std::shared_ptr<WPJActivityIndicatorView> WPJActivityIndicatorView::initWithColor(const ui::Color& color) {
  auto view = std::make_shared<WPJActivityIndicatorView>();
  view->setAnimationImages(animationImagesWithColor(color));
  view->startAnimating();
  return view;
}

std::shared_ptr<WPJActivityIndicatorView> WPJActivityIndicatorView::activityIndicatorView() {
  return initWithColor(ui::Color::blackColor());
}

std::vector<std::shared_ptr<ui::Image>> WPJActivityIndicatorView::animationImagesWithColor(const ui::Color&) {
  // Frame 1 shows all three squares dimmed; frames 2 to 4 light one each, left to right.
  const ui::Color dim = ui::Color::colorWithHSBA(0.63, 0.03, 0.76, 1);
  struct Frame {
    std::vector<double> xs;
    ui::Color color;
  };
  // Squares are 4 points wide at x 0, 8 and 16 and y 8 inside the kSide square, so they sit in one
  // row; each frame lists only the x positions it paints.
  const Frame frames[] = {{{0, 8, 16}, dim},
                          {{0}, ui::Color::colorWithHSBA(0.01, 1, 1, 1)},
                          {{8}, ui::Color::colorWithHSBA(0.13, 1, 1, 1)},
                          {{16}, ui::Color::colorWithHSBA(0.59, 1, 1, 1)}};
  std::vector<std::shared_ptr<ui::Image>> images;
  for (const auto& frame : frames) {
    // Each frame gets a fresh context, so squares from earlier frames never carry into later ones.
    ui::ImageContext context({kSide, kSide}, ui::Screen::mainScreen()->scale());
    for (double x : frame.xs) context.fillRect(ui::Rect::make(x, 8, 4, 4), frame.color);
    images.push_back(context.image());
  }
  return images;
}

WPJActivityIndicatorView::WPJActivityIndicatorView() : ImageView(ui::Rect::make(0, 0, kSide, kSide)) {
  setBackgroundColor(ui::Color::clearColor());
  setOpaque(false);
  // Four frames over kCycle give each about 0.225 s.
  setAnimationDuration(kCycle);
}

/*
 * Builds an alert or action sheet from an ordered list of actions. loadView makes the card with
 * title and message labels, and rebuildButtons makes one button per action in shownActions order.
 * The card calls layoutContent on every layout, which sizes the card from the label heights and
 * button count and places it by presentation style. A button tap or simulateTapActionWithTitle
 * goes through pick, which latches picked_ so that only the first pick dismisses and runs a
 * handler; viewWillAppear clears the latch for the next presentation.
 */
#include "platform/ui/alert_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/ui/presentation_controller.h"

namespace ui {

namespace {

constexpr double kPadding = 16;
constexpr double kSheetMargin = 8;

// The rounded card that holds the texts and the buttons; the alert's view lays it out.
class AlertView : public View {
 public:
  explicit AlertView(std::function<void()> layout) : layout_(std::move(layout)) {}
  std::string className() const override { return "_UIAlertControllerView"; }
  void layoutSubviews() override { layout_(); }

 private:
  std::function<void()> layout_;
};

}  // namespace

std::shared_ptr<AlertAction> AlertAction::actionWithTitle(std::string title, AlertActionStyle style, Handler handler) {
  return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::string title, std::string message,
                                                                           AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  ViewController::setTitle(std::move(title));
  // A sheet starts as a popover; its compact-width override asks for OverFullScreen instead.
  setModalPresentationStyle(style == AlertControllerStyle::Alert ? ModalPresentationStyle::OverFullScreen
                                                                 : ModalPresentationStyle::Popover);
}

void AlertController::setMessage(std::string message) {
  // Stops when setProperty reports no change; before the view loads, there is no label yet and
  // loadView reads message_ later.
  if (!setProperty(message_, std::move(message), "message")) return;
  if (messageLabel_) messageLabel_->setText(message_);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  if (!action) return;
  // Only Cancel actions are checked against the list; other styles may repeat.
  if (action->style() == AlertActionStyle::Cancel) {
    for (const auto& a : actions_) {
      if (a->style() == AlertActionStyle::Cancel) {
        throw base::Exception("NSInternalInconsistencyException",
                              "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
      }
    }
  }
  actions_.push_back(action);
  didChange("actions");
  // Before the view loads, loadView builds every button at once, so only a loaded view needs
  // rebuilding here.
  if (isViewLoaded()) rebuildButtons();
}

std::shared_ptr<AlertAction> AlertController::actionWithTitle(const std::string& title) const {
  for (const auto& a : actions_) {
    if (a->title() == title) return a;
  }
  return nullptr;
}

std::vector<std::shared_ptr<AlertAction>> AlertController::shownActions() const {
  std::vector<std::shared_ptr<AlertAction>> shown = actions_;
  auto cancel = std::find_if(shown.begin(), shown.end(), [](const auto& a) { return a->style() == AlertActionStyle::Cancel; });
  // Example: a sheet with [Cancel, Delete, Keep] shows Delete, Keep, Cancel; an alert with [OK,
  // Cancel] shows Cancel, OK from left to right; an alert with three actions puts Cancel last.
  if (cancel != shown.end()) {
    auto action = *cancel;
    shown.erase(cancel);
    // Two buttons of an alert sit side by side with cancel on the left; otherwise cancel is last.
    if (style_ == AlertControllerStyle::Alert && shown.size() == 1) shown.insert(shown.begin(), action);
    else shown.push_back(action);
  }
  return shown;
}

bool AlertController::simulateTapActionWithTitle(const std::string& title) {
  auto action = actionWithTitle(title);
  // A disabled action, an alert that is not presented, and one already being dismissed all refuse
  // the tap.
  if (!action || !action->isEnabled() || !presentingViewController() || isBeingDismissed()) return false;
  pick(action);
  return true;
}

void AlertController::pick(const std::shared_ptr<AlertAction>& action) {
  // The latch lets only the first pick act, so a second tap during the dismissal neither dismisses
  // again nor runs another handler.
  if (picked_) return;
  picked_ = true;
  // The handler and the action are captured, so the handler runs after the dismissal with the
  // action it belongs to.
  auto handler = action->handler();
  dismiss(true, [handler, action] {
    if (handler) handler(action);
  });
}

void AlertController::didDismissByTapOutside() {
  // A sheet's outside tap is its cancel action.
  for (const auto& a : actions_) {
    // Runs every Cancel action's handler directly; addAction allows at most one, and no dismissal
    // is started here.
    if (a->style() == AlertActionStyle::Cancel && a->handler()) a->handler()(a);
  }
}

void AlertController::loadView() {
  // The card and the buttons hold weak references, so the view's callbacks do not keep their own
  // controller alive.
  std::weak_ptr<AlertController> weak = sharedAs<AlertController>();
  auto root = std::make_shared<AlertView>([weak] {
    if (auto self = weak.lock()) self->layoutContent();
  });
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFontOfSize(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title());
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::systemFontOfSize(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_);
  root->addSubview(titleLabel_);
  root->addSubview(messageLabel_);
  setView(root);
  rebuildButtons();
}

void AlertController::rebuildButtons() {
  // Old buttons leave the view first, so a rebuild after each addAction leaves exactly one button
  // per action.
  for (const auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (const auto& action : shownActions()) {
    auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle(action->title());
    if (action->style() == AlertActionStyle::Destructive) button->setTitleColor(Color::systemRedColor());
    if (action->style() == AlertActionStyle::Cancel) button->titleLabel()->setFont(Font::boldSystemFontOfSize(17));
    button->setEnabled(action->isEnabled());
    std::weak_ptr<AlertController> weak = sharedAs<AlertController>();
    std::weak_ptr<AlertAction> weakAction = action;
    // The enabled check is repeated at tap time, because the button's enabled state is copied only
    // when the button is built.
    button->addTarget(TargetAction::callback([weak, weakAction](const std::shared_ptr<ModelObject>&) {
                        auto self = weak.lock();
                        auto a = weakAction.lock();
                        if (self && a && a->isEnabled()) self->pick(a);
                      }),
                      ControlEventTouchUpInside);
    view()->addSubview(button);
    buttons_.push_back(button);
  }
  // The layout is deferred; the card's layoutSubviews calls layoutContent.
  view()->setNeedsLayout();
}

void AlertController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Resetting the latch lets an alert that is presented again be picked again; laying out now sets
  // the frames before the first appearance.
  picked_ = false;
  layoutContent();
}

void AlertController::layoutContent() {
  if (!isViewLoaded()) return;
  auto pc = presentationController();
  // Without a presentation controller the style counts as None, and the card is placed like an
  // alert or a bottom sheet.
  ModalPresentationStyle shown = pc ? pc->shownStyle() : ModalPresentationStyle::None;
  bool inPopover = shown == ModalPresentationStyle::Popover;
  Rect area = view()->bounds();
  // Example: a sheet in a window 375 points wide gets min(375 − 16, 500) = 359; a popover always
  // gets 304 and an alert 270.
  double width = inPopover ? kSheetWidth : style_ == AlertControllerStyle::Alert ? kAlertWidth
                                                                                 : std::min(area.width() - 2 * kSheetMargin, 500.0);
  double inner = width - 2 * kPadding;
  // An empty title or message takes no height.
  Size titleSize = title().empty() ? Size{} : titleLabel_->sizeThatFits({inner, 0});
  Size messageSize = message_.empty() ? Size{} : messageLabel_->sizeThatFits({inner, 0});
  bool sideBySide = style_ == AlertControllerStyle::Alert && buttons_.size() == 2;
  double textHeight = titleSize.height + messageSize.height;
  // Padding goes above and below the text only when there is text. Example: a title of 20 and a
  // message of 16 give 36 + 32 = 68.
  double textBlock = textHeight > 0 ? textHeight + 2 * kPadding : 0;
  // Two alert buttons share one row; otherwise each button takes its own 44-point row, so three
  // sheet buttons take 132.
  double buttonsHeight = sideBySide ? kButtonHeight : kButtonHeight * buttons_.size();
  double height = textBlock + buttonsHeight;

  // Where the card sits: the whole popover, the middle of the window, or the bottom of a narrow one.
  Rect card;
  // In a popover the card fills the view, whose size follows the preferred content size set below.
  if (inPopover) card = Rect::make(0, 0, area.width(), area.height());
  else if (style_ == AlertControllerStyle::Alert) card = Rect::make(area.midX() - width / 2, area.midY() - height / 2, width, height);
  else {
    // A sheet's card rests 8 points above the bottom safe-area inset.
    double bottom = area.maxY() - kSheetMargin - view()->safeAreaInsets().bottom;
    card = Rect::make(area.midX() - width / 2, bottom - height, width, height);
  }
  if (!inPopover) view()->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.2));
  // The width is always the sheet width; the height is the card's computed height.
  setPreferredContentSize({kSheetWidth, height});

  double y = card.minY() + (textBlock > 0 ? kPadding : 0);
  titleLabel_->setFrame(Rect::make(card.minX() + kPadding, y, inner, titleSize.height));
  y += titleSize.height;
  messageLabel_->setFrame(Rect::make(card.minX() + kPadding, y, inner, messageSize.height));
  // Buttons start below the whole text block, including its bottom padding.
  y = card.minY() + textBlock;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // Side by side, button i takes the i-th half of the card, with cancel on the left as
    // shownActions orders it.
    if (sideBySide) buttons_[i]->setFrame(Rect::make(card.minX() + i * card.width() / 2, y, card.width() / 2, kButtonHeight));
    else buttons_[i]->setFrame(Rect::make(card.minX(), y + i * kButtonHeight, card.width(), kButtonHeight));
  }
}

}  // namespace ui

/*
 * A SearchBar wraps a rounded text field. FieldDelegate turns the field's delegate calls into the
 * bar's delegate calls, and it also tells owner_ when editing begins. The bar itself tells owner_
 * of user text changes and cancel clicks, always after its own delegate. The simulate methods
 * drive the field as user input would, and each does nothing while the bar cannot become first
 * responder. Layout centres the field vertically and leaves room on the trailing side for the
 * cancel button.
 */
#include "platform/ui/search_bar.h"

#include "platform/base/strings.h"
#include "platform/ui/search_controller.h"

namespace ui {

namespace {
constexpr double kFieldInset = 8;
constexpr double kCancelButtonWidth = 70;
}  // namespace

// The field's delegate: what happens in the field is the bar's editing.
struct SearchBar::FieldDelegate : TextFieldDelegate {
  explicit FieldDelegate(SearchBar& bar) : bar(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar.delegate();
    // With no delegate, editing is allowed; the same rule holds for ending editing and changing
    // text.
    return !d || d->searchBarShouldBeginEditing(bar);
  }
  void textFieldDidBeginEditing(TextField&) override {
    if (auto d = bar.delegate()) d->searchBarTextDidBeginEditing(bar);
    if (bar.owner_) bar.owner_->searchBarDidBeginEditing();
  }
  bool textFieldShouldEndEditing(TextField&) override {
    auto d = bar.delegate();
    return !d || d->searchBarShouldEndEditing(bar);
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar.delegate()) d->searchBarTextDidEndEditing(bar);
  }
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override {
    auto d = bar.delegate();
    return !d || d->searchBarShouldChangeTextInRange(bar, range, replacement);
  }
  bool textFieldShouldReturn(TextField&) override {
    // Return acts as the search button.
    bar.simulateSearchButtonClick();
    return true;
  }
  SearchBar& bar;
};

std::shared_ptr<SearchBar> SearchBar::initWithFrame(Rect frame) { return std::make_shared<SearchBar>(frame); }

SearchBar::SearchBar(Rect frame) : View(frame) {
  field_ = std::make_shared<TextField>();
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field_->setReturnKeyType(ReturnKeyType::Search);
  field_->setPlaceholder("Search");
  fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
  field_->setDelegate(fieldDelegate_);
  // The callback captures the raw bar, so the destructor removes all targets from the field.
  field_->addTarget(TargetAction::callback([this](const std::shared_ptr<ModelObject>&) { textDidChangeByUser(); }),
                    ControlEventEditingChanged);
  addSubview(field_);
}

SearchBar::~SearchBar() { field_->removeAllTargets(); }

bool SearchBar::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::textDidChangeByUser() {
  if (auto d = delegate()) d->searchBarTextDidChange(*this, text());
  if (owner_) owner_->searchBarTextDidChangeByUser();
}

bool SearchBar::simulateBeginEditing() { return becomeFirstResponder(); }

void SearchBar::simulateTyping(const std::string& text) {
  if (!canBecomeFirstResponder()) return;
  // Outside a window, the text goes to the field without taking focus. In a window, focus must be
  // taken first or nothing is typed.
  if (window() && !field_->isFirstResponder() && !becomeFirstResponder()) return;
  field_->simulateTyping(text);
}

void SearchBar::simulateDeleteBackward() {
  std::u16string units = base::toUTF16(text());
  if (units.empty() || !canBecomeFirstResponder()) return;
  std::size_t length = 1;
  // The last unit is a low surrogate (DC00–DFFF) preceded by a high surrogate (D800–DBFF). Both
  // units go together so the character is not split, as with an emoji outside the basic plane.
  if (units.size() >= 2 && (units.back() & 0xFC00) == 0xDC00 && (units[units.size() - 2] & 0xFC00) == 0xD800) length = 2;
  // The range is in UTF-16 units, given as location then length.
  field_->simulateReplace({units.size() - length, length}, "");
}

void SearchBar::simulateClear() {
  // Clearing empty text does nothing.
  if (canBecomeFirstResponder() && !text().empty()) field_->simulateClear();
}

void SearchBar::simulateSearchButtonClick() {
  if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

void SearchBar::simulateCancelButtonClick() {
  if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
  if (owner_) owner_->searchBarCancelButtonClicked();
}

void SearchBar::layoutSubviews() {
  Rect b = bounds();
  double trailing = showsCancelButton_ ? kCancelButtonWidth : 0;
  double height = TextField::kRoundedRectHeight;
  // For example, a 320-wide bar showing the cancel button gets a field 234 wide at x 8. std::max
  // keeps a narrow bar's field width from going negative.
  field_->setFrame(Rect::make(kFieldInset, (b.height() - height) / 2, std::max(0.0, b.width() - 2 * kFieldInset - trailing), height));
}

}  // namespace ui

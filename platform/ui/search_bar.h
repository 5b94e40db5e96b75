#pragma once
// A search field: a text field with a placeholder, an optional cancel button and the keyboard's
// search key, telling its own delegate of editing, text changes and the two buttons. It stands alone
// (a screen's title view) or belongs to a search controller, which hears the same events.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {

class SearchBar;
class SearchController;

enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class TextAutocorrectionType { Default, No, Yes };

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidEndEditing(SearchBar&) {}
  // The range (UTF-16) and its replacement; false keeps the text as it is.
  virtual bool searchBarShouldChangeTextInRange(SearchBar&, TextRange range, const std::string& replacement) { return true; }
  // The user changed the text (typing, deleting, the clear button).
  virtual void searchBarTextDidChange(SearchBar&, const std::string& searchText) {}
  virtual void searchBarSearchButtonClicked(SearchBar&) {}
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
 public:
  static constexpr double kHeight = 56;

  static std::shared_ptr<SearchBar> initWithFrame(Rect frame);
  explicit SearchBar(Rect frame = Rect::make(0, 0, 320, kHeight));
  ~SearchBar() override;
  std::string className() const override { return "UISearchBar"; }

  // Setting the text tells nobody; only the user's changes reach the delegate.
  const std::string& text() const { return field_->text(); }
  void setText(std::string text) { field_->setText(std::move(text)); }
  const std::string& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows, bool animated = false) { setProperty(showsCancelButton_, shows, "showsCancelButton"); }
  TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(TextAutocapitalizationType type) { setProperty(autocapitalization_, type, "autocapitalizationType"); }
  TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(TextAutocorrectionType type) { setProperty(autocorrection_, type, "autocorrectionType"); }
  // The field the text is typed into.
  const std::shared_ptr<TextField>& searchTextField() const { return field_; }

  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // Editing is the field's: the bar takes the focus by handing it to its field. A bar that does not
  // take touches (or is hidden) does not take the focus.
  bool canBecomeFirstResponder() const override { return isUserInteractionEnabled() && !isHidden(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isEditing() const { return field_->isEditing(); }

  // The user's side, for tests: a tap into the field, typing at the end (after a tap when the bar is
  // in a window), deleting the last character, the clear button, the search key, the cancel button.
  bool simulateBeginEditing();
  void simulateTyping(const std::string& text);
  void simulateDeleteBackward();
  void simulateClear();
  void simulateSearchButtonClick();
  void simulateCancelButtonClick();

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }

 private:
  friend class SearchController;
  struct FieldDelegate;
  void textDidChangeByUser();

  std::shared_ptr<TextField> field_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  bool showsCancelButton_ = false;
  TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::Sentences;
  TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
  // The search controller that owns the bar hears what the delegate hears.
  SearchController* owner_ = nullptr;
};

}  // namespace ui

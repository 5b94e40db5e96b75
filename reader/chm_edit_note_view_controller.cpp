/*
 * Edits the note of one highlight. The constructor keeps the highlight and its identity and starts
 * listening for keyboard frame changes; viewDidLoad builds the quote label inside its saw-tooth
 * band, and the text view. Each layout pass puts the band under the safe area and the text view
 * beneath it, down to the last keyboard frame. Done looks the highlight up again by identity,
 * writes the trimmed note and schedules a save before dismissing.
 */
#include "reader/chm_edit_note_view_controller.h"

#include <algorithm>
#include <cmath>

#include "filelib/wpjfm_data_center.h"
#include "platform/store/context.h"
#include "platform/ui/font.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/text_measurer.h"
#include "reader/chm_localized_string.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/model/dealloc_removal_observers.h"

std::shared_ptr<CHMEditNoteViewController> CHMEditNoteViewController::initWithAnnotation(std::shared_ptr<CHMAnnotation> annotation) {
  return std::make_shared<CHMEditNoteViewController>(std::move(annotation));
}

CHMEditNoteViewController::CHMEditNoteViewController(std::shared_ptr<CHMAnnotation> annotation)
    : annotation_(std::move(annotation)), annotationID_(annotation_ ? annotation_->id().value_or("") : "") {
  // A keyboard notice can come before viewDidLoad; keyboardWillChangeFrame ignores it while the
  // text view does not exist.
  addDeallocRemovalObserverForName(observers_, ui::kKeyboardWillChangeFrameNotification,
                            [this](const base::Notification& notification) { keyboardWillChangeFrame(notification); });
}

void CHMEditNoteViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto body = ui::Font::preferredFontForTextStyle(ui::TextStyle::Body);
  // The underline style gets underlined text on a white band. Every other style gets plain text on
  // a band of its colour, fetched with false for the flag the menu manager fills with isDark().
  bool underline = annotation_ && annotation_->type() == CHMAnnotation::kUnderlineStyle;
  std::optional<ui::Color> band;
  if (!underline) band = CHMAnnotation::colorForType(annotation_ ? annotation_->type() : 0, false);

  label_ = std::make_shared<ui::Label>();
  ui::TextAttributes attributes;
  if (underline) attributes.underlineStyle = ui::UnderlineStyle::Single;
  label_->setFont(body);
  label_->setTextColor(ui::Color::blackColor());
  label_->setNumberOfLines(1);
  label_->setLineBreakMode(ui::LineBreakMode::ByTruncatingMiddle);
  // The quote is trimmed and kept to one line, cut in the middle when it is too long.
  label_->setAttributedText(ui::AttributedString(wpj_trimmedString(annotation_ ? annotation_->content().value_or("") : ""), attributes));
  label_->setBackgroundColor(band.value_or(ui::Color::whiteColor()));

  wrapperView_ = std::make_shared<CHMLabelWrapperView>();
  wrapperView_->setNonconfilct_tintColor(band);  // none: white
  wrapperView_->addSubview(label_);

  textView_ = std::make_shared<ui::TextView>();
  textView_->setFont(body);
  textView_->setText(annotation_ ? annotation_->note().value_or("") : "");

  auto view = this->view();
  view->setBackgroundColor(ui::Color::systemBackgroundColor());
  view->addSubview(textView_);
  view->addSubview(wrapperView_);

  bool hasNote = annotation_ && !annotation_->note().value_or("").empty();
  // Add Note when the highlight has no note or an empty one.
  setTitle(CHMLocalizedString(hasNote ? "Edit Note" : "Add Note"));
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Done, ui::TargetAction::member(sharedAs<CHMEditNoteViewController>(), &CHMEditNoteViewController::done)));
}

void CHMEditNoteViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    auto bar = navigation->navigationBar();
    ui::BarAppearance appearance = bar->standardAppearance();
    appearance.backgroundColor = ui::Color::systemBackgroundColor();
    bar->setStandardAppearance(appearance);
  }
  layoutLabel();
}

void CHMEditNoteViewController::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  layoutLabel();
}

void CHMEditNoteViewController::layoutLabel() {
  if (!label_) return;
  auto view = this->view();
  double width = view->bounds().width();
  const ui::Font& font = *label_->font();
  // One line's height, whatever the text.
  ui::Size measured = ui::TextMeasurer::current().sizeOfText(label_->attributedText(), font, width - 2 * kQuoteInsetX, 1,
                                                             label_->lineBreakMode());
  // Never shorter than the font's line height, so an empty quote still gets a full line.
  double lineHeight = std::max(measured.height, font.lineHeight());
  ui::Rect quote = ui::Rect::make(kQuoteInsetX, kQuoteInsetY, width - 2 * kQuoteInsetX, lineHeight).integral();
  label_->setFrame(quote);
  // Example for a 320-point view and a 20-point line: the quote is (10, 5, 300, 20) inside the
  // band; growing it by the insets gives (0, 0, 320, 30); the band is then moved to the safe
  // area's top and made 35 high for the teeth.
  ui::Rect band = quote.insetBy(-kQuoteInsetX, -kQuoteInsetY);
  band = ui::Rect::make(band.minX(), view->safeAreaInsets().top, band.width(), band.height() + CHMLabelWrapperView::kToothSize);
  wrapperView_->setFrame(band);
  layoutTextView();
  // The keyboard shows while the note is edited.
  textView_->becomeFirstResponder();
}

void CHMEditNoteViewController::layoutTextView() {
  auto view = this->view();
  // It slides under the band's saw-tooth edge and ends where the keyboard begins.
  double top = wrapperView_->frame().maxY() - CHMLabelWrapperView::kToothSize;
  // The keyboard's window frame is converted into this view. Before any keyboard notice, the text
  // view runs to the bottom of the view.
  double bottom = keyboardFrame_ ? view->convertRectFromView(*keyboardFrame_, nullptr).minY() : view->bounds().height();
  // Zero height when the keyboard's top lies above the band's bottom.
  textView_->setFrame(ui::Rect::make(0, top, view->bounds().width(), std::max(0.0, bottom - top)));
}

void CHMEditNoteViewController::keyboardWillChangeFrame(const base::Notification& notification) {
  std::optional<ui::Rect> keyboard = ui::keyboardFrameEnd(notification);
  // Notices without an end frame, or arriving before viewDidLoad, leave the layout as it was.
  if (!keyboard || !textView_) return;
  keyboardFrame_ = keyboard;
  layoutTextView();
}

void CHMEditNoteViewController::done(const std::shared_ptr<ui::ModelObject>&) {
  // The store may have been replaced while the note was edited: the highlight is found again by its
  // identity in the current context.
  auto highlight = annotationID_.empty() ? nullptr : CHMAnnotation::annotationByID(annotationID_);
  if (highlight) {
    std::string note = wpj_trimmedString(textView_ ? textView_->text() : "");
    // A note that trims to nothing removes the note instead of storing an empty string.
    highlight->setNote(note.empty() ? std::nullopt : std::optional<std::string>(note));
    if (auto context = highlight->managedObjectContext()) WPJFMScheduleSave(context);  // a failed save is not reported
  }
  // The editor is dismissed even when the highlight can no longer be found.
  dismiss(true);
}

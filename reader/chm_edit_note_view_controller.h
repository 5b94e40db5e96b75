#pragma once
// The note editor of a highlight: the marked text on one line in a band of the highlight's colour,
// and under it the note's text, which ends where the keyboard begins. Done stores the trimmed note
// (none when only white space is left) and saves.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/scoped_observations.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "reader/chm_label_wrapper_view.h"
#include "reader/chm_records.h"

class CHMEditNoteViewController : public ui::ViewController {
 public:
  // The quote's inset in its band, and the band's extra height (its saw-tooth edge).
  static constexpr double kQuoteInsetX = 10, kQuoteInsetY = 5;

  static std::shared_ptr<CHMEditNoteViewController> initWithAnnotation(std::shared_ptr<CHMAnnotation> annotation);
  explicit CHMEditNoteViewController(std::shared_ptr<CHMAnnotation> annotation);
  std::string className() const override { return "CHMEditNoteViewController"; }

  const std::shared_ptr<CHMAnnotation>& annotation() const { return annotation_; }
  const std::shared_ptr<ui::Label>& label() const { return label_; }
  const std::shared_ptr<CHMLabelWrapperView>& wrapperView() const { return wrapperView_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  // Places the quote and its band at the top of the view, one line high.
  void layoutLabel();
  // Stores the note and dismisses the editor.
  void done(const std::shared_ptr<ui::ModelObject>& sender);

 private:
  void layoutTextView();
  void keyboardWillChangeFrame(const base::Notification& notification);

  std::shared_ptr<CHMAnnotation> annotation_;
  std::string annotationID_;
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<CHMLabelWrapperView> wrapperView_;
  std::shared_ptr<ui::TextView> textView_;
  // The keyboard's frame in window coordinates, once the keyboard has been announced.
  std::optional<ui::Rect> keyboardFrame_;
  // Last: the observers end before the views they lay out.
  base::ScopedObservations observers_;
};

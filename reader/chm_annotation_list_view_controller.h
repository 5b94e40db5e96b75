#pragma once
// The notes list: one book's highlights with their notes, newest first, by colour, or by page in
// sections headed by the page's title ("lastAnnotationFilterType"), searchable by marked text and
// note, with rows deleted in place, and every note exported as one text through the share request.
#include <memory>
#include <optional>
#include <string>

#include "reader/chm_contents_view_controller.h"
#include "toolkit/ui/wpj_alert_controller.h"

class CHMAnnotationListViewController : public CHMContentsViewController {
 public:
  enum SortMode : std::int64_t { SortByDate = 0, SortByColor = 1, SortByChapter = 2 };
  static constexpr const char* kCacheName = "HIGHLIGHTS";

  static std::shared_ptr<CHMAnnotationListViewController> init();
  CHMAnnotationListViewController();
  std::string className() const override { return "CHMAnnotationListViewController"; }

  // The book whose highlights are listed; none: the book being read.
  const std::shared_ptr<CHMFile>& file() const { return file_; }
  void setFile(std::shared_ptr<CHMFile> file) { file_ = std::move(file); }

  // The stored sort mode; any value but 0 and 1 sorts by chapter.
  static SortMode sortMode();
  // The sheet titles of the modes, untranslated, in mode order.
  static const std::vector<std::string>& sortModeTitles();

  // The sort sheet while it is showing, else none.
  std::shared_ptr<WPJAlertController> sortSheet() const;
  const std::shared_ptr<ui::BarButtonItem>& sortItem() const { return sortItem_; }
  // None when the desktop can neither print nor send mail.
  const std::shared_ptr<ui::BarButtonItem>& actionItem() const { return actionItem_; }

  // Every listed highlight in the list's order: its marked text, its note when it has one, and a
  // separator line.
  std::string allNotes();

  // Sort (the Sort item): the sheet of the three modes; a choice is stored and the list fetched again.
  void filter(const std::shared_ptr<ui::ModelObject>& sender);
  // Share (the Action item): the export text in a share request anchored at the item.
  void showMoreActions(const std::shared_ptr<ui::ModelObject>& sender);

  std::shared_ptr<store::FetchedResultsController> fetchedResultsController() override;
  void viewDidLoad() override;
  void setEditing(bool editing, bool animated) override;
  std::optional<std::string> sectionTitleForSection(std::size_t section) override;
  std::shared_ptr<ui::ViewController> emptyPlaceholderViewController() override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                    const base::IndexPath&) override;

 protected:
  std::shared_ptr<CHMFile> listedFile() const override { return file_ ? file_ : currentDocumentFile(); }

 private:
  void dismissSortSheet();
  void chooseSortMode(SortMode mode);

  std::shared_ptr<CHMFile> file_;
  std::shared_ptr<ui::BarButtonItem> sortItem_, actionItem_;
  std::shared_ptr<WPJAlertController> sortSheet_;
};

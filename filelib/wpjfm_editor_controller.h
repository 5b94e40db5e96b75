#pragma once
// The title editor: a small form with a title field and, when a file name is edited too, a file-name
// field. Done trims both, refuses a blank one with an "Error" alert, keeps the file's extension (it
// cannot be removed; another one only comes before it) and asks the should-finish handler, whose yes
// closes the editor. Used for collections and for renaming documents. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view_controller.h"
#include "platform/ui/text_field.h"

class WPJFMEditorController : public ui::TableViewController, public ui::TextFieldDelegate {
 public:
  // (title, file name or none) → whether the editor closes.
  using ShouldFinishHandler = std::function<bool(const std::string& title, const std::optional<std::string>& filename)>;

  static constexpr long kTitleFieldTag = 0;
  static constexpr long kFilenameFieldTag = 1000;

  static std::shared_ptr<WPJFMEditorController> initWithTitleToEdit(std::optional<std::string> titleToEdit);
  static std::shared_ptr<WPJFMEditorController> initWithTitleToEditFilenameToEdit(std::optional<std::string> titleToEdit,
                                                                                 std::optional<std::string> filenameToEdit);
  WPJFMEditorController(std::optional<std::string> titleToEdit, std::optional<std::string> filenameToEdit);
  std::string className() const override { return "WPJFMEditorController"; }

  const std::optional<std::string>& titleToEdit() const { return titleToEdit_; }
  const std::optional<std::string>& filenameToEdit() const { return filenameToEdit_; }
  const std::string& titlePlaceholder() const { return titlePlaceholder_; }
  void setTitlePlaceholder(std::string text) { titlePlaceholder_ = std::move(text); }
  const std::string& filenamePlaceholder() const { return filenamePlaceholder_; }
  void setFilenamePlaceholder(std::string text) { filenamePlaceholder_ = std::move(text); }
  // The footer of every section.
  const std::optional<std::string>& footerTip() const { return footerTip_; }
  void setFooterTip(std::optional<std::string> tip) { footerTip_ = std::move(tip); }
  const ShouldFinishHandler& shouldFinishHanlder() const { return shouldFinishHanlder_; }
  void setShouldFinishHanlder(ShouldFinishHandler handler) { shouldFinishHanlder_ = std::move(handler); }

  // The fields of the shown rows (none before the rows are shown).
  std::shared_ptr<ui::TextField> titleField() const { return titleField_.lock(); }
  std::shared_ptr<ui::TextField> filenameField() const { return filenameField_.lock(); }

  // The navigation bar's actions.
  void cancel(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void done(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  // The file name as it will be kept: `entered` ending in the extension of `original`.
  static std::string filenameKeepingExtension(const std::string& entered, const std::string& original);

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t) override { return 1; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForFooterInSection(ui::TableView&, std::size_t) override { return footerTip_; }
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  std::optional<std::string> titleToEdit_, filenameToEdit_;
  std::string titlePlaceholder_, filenamePlaceholder_;
  std::optional<std::string> footerTip_;
  ShouldFinishHandler shouldFinishHanlder_;
  std::weak_ptr<ui::TextField> titleField_, filenameField_;
};

/*
 * Drives the title editor form, with one section per edited value and a single WPJFMEditorCell in
 * each, whose field this controller delegates and keeps weakly. Rows fill their fields from the
 * values given at creation. Done reads the shown fields, or those values when no row was shown,
 * trims them, refuses blanks with an alert, ensures the file name keeps its extension, and leaves
 * closing to the should-finish handler.
 */
#include "filelib/wpjfm_editor_controller.h"

#include "filelib/wpjfm_editor_cell.h"
#include "filelib/wpjfm_resources.h"
#include "platform/ui/navigation_item.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/ui/wpj_alert_controller.h"

std::shared_ptr<WPJFMEditorController> WPJFMEditorController::initWithTitleToEdit(std::optional<std::string> titleToEdit) {
  return initWithTitleToEditFilenameToEdit(std::move(titleToEdit), std::nullopt);
}

std::shared_ptr<WPJFMEditorController> WPJFMEditorController::initWithTitleToEditFilenameToEdit(
    std::optional<std::string> titleToEdit, std::optional<std::string> filenameToEdit) {
  return std::make_shared<WPJFMEditorController>(std::move(titleToEdit), std::move(filenameToEdit));
}

WPJFMEditorController::WPJFMEditorController(std::optional<std::string> titleToEdit, std::optional<std::string> filenameToEdit)
    : TableViewController(ui::TableViewStyle::Grouped),
      titleToEdit_(std::move(titleToEdit)),
      filenameToEdit_(std::move(filenameToEdit)) {}

void WPJFMEditorController::viewDidLoad() {
  auto self = sharedAs<WPJFMEditorController>();
  // Registered before any row is dequeued, so the cast in tableViewCellForRowAtIndexPath finds
  // this class.
  tableView()->registerCellClass(ui::TableViewCell::factory<WPJFMEditorCell>(), WPJFMEditorCell::kReuseIdentifier);
  navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Cancel, ui::TargetAction::member(self, &WPJFMEditorController::cancel)));
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Done, ui::TargetAction::member(self, &WPJFMEditorController::done)));
  navigationItem()->setTitle(title());
}

void WPJFMEditorController::viewDidAppear(bool animated) {
  TableViewController::viewDidAppear(animated);
  if (auto field = titleField()) field->becomeFirstResponder();
}

// The file-name section exists only when a file name was given.
std::size_t WPJFMEditorController::numberOfSectionsInTableView(ui::TableView&) { return filenameToEdit_ ? 2 : 1; }

std::optional<std::string> WPJFMEditorController::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  if (!filenameToEdit_) return std::nullopt;
  return WPJFMLocalizedString(section == 0 ? "Title" : "Filename");
}

std::shared_ptr<ui::TableViewCell> WPJFMEditorController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                        const base::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<WPJFMEditorCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(WPJFMEditorCell::kReuseIdentifier, indexPath));
  const auto& field = cell->textField();
  field->setDelegate(sharedAs<WPJFMEditorController>());
  if (indexPath.section() == 0) {
    field->setPlaceholder(titlePlaceholder_);
    field->setText(titleToEdit_.value_or(""));
    field->setTag(kTitleFieldTag);
    // Next when a file-name row follows, because return then moves to it.
    field->setReturnKeyType(filenameToEdit_ ? ui::ReturnKeyType::Next : ui::ReturnKeyType::Done);
    // Return stays enabled for an empty title; done then refuses the blank with an alert.
    field->setEnablesReturnKeyAutomatically(false);
    // Kept weakly; the cell owns the field.
    titleField_ = field;
  } else {
    field->setPlaceholder(filenamePlaceholder_);
    field->setText(filenameToEdit_.value_or(""));
    field->setTag(kFilenameFieldTag);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setEnablesReturnKeyAutomatically(true);
    filenameField_ = field;
  }
  return cell;
}

bool WPJFMEditorController::textFieldShouldReturn(ui::TextField& field) {
  // In the title field, return moves to the file-name field when there is one; every other case
  // goes to done.
  if (field.tag() == kTitleFieldTag && filenameToEdit_) {
    if (auto next = filenameField()) next->becomeFirstResponder();
    tableView()->scrollToRowAtIndexPath({1, 0}, ui::TableViewScrollPosition::None, true);
  } else {
    done();
  }
  // Always false; the moves above replace the field's own return.
  return false;
}

void WPJFMEditorController::cancel(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

std::string WPJFMEditorController::filenameKeepingExtension(const std::string& entered, const std::string& original) {
  const std::string::size_type dot = original.rfind('.');
  // The original has no extension when it has no dot, when its last dot starts it (".profile"), or
  // when that dot ends it ("a."); the entry is then kept as typed.
  if (dot == std::string::npos || dot == 0 || dot + 1 == original.size()) return entered;
  const std::string suffix = original.substr(dot);
  if (entered.size() >= suffix.size() && entered.compare(entered.size() - suffix.size(), suffix.size(), suffix) == 0)
    return entered;
  // With original "book.pdf": "novel" becomes "novel.pdf", "novel.pdf" stays, and "novel.txt"
  // becomes "novel.txt.pdf". The match is case-sensitive, so "novel.PDF" becomes "novel.PDF.pdf".
  return entered + suffix;
}

void WPJFMEditorController::done(const std::shared_ptr<ui::ModelObject>&) {
  auto titleField = this->titleField();
  auto filenameField = this->filenameField();
  // With no row shown, the value given at creation stands in for the field.
  const std::string title = wpj_trimmedString(titleField ? titleField->text() : titleToEdit_.value_or(""));
  std::optional<std::string> filename;
  if (filenameToEdit_) filename = wpj_trimmedString(filenameField ? filenameField->text() : *filenameToEdit_);

  if (title.empty() || (filename && filename->empty())) {
    WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
        WPJFMLocalizedString("Error"),
        WPJFMLocalizedString(filename ? "Title or filename can't be blank." : "Title can't be blank."),
        WPJFMLocalizedString("Dismiss"), sharedAs<ui::ViewController>());
    return;
  }
  // The extension is added only after the blank check, so a blank name is refused and never turned
  // into a bare extension.
  if (filename) filename = filenameKeepingExtension(*filename, *filenameToEdit_);
  // Without a handler, or when it answers false, the editor stays open.
  if (shouldFinishHanlder_ && shouldFinishHanlder_(title, filename)) dismiss(true);
}

#pragma once
// The reading options: screen brightness and appearance, the reading preferences (extra formatting,
// margins, font size, line height, the three fonts, justification, hyphenation) and, for a CHM book,
// its text encoding. Every change is written to the preferences at once; the rows follow the
// preferences as they change, and "Defaults" restores the presets.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/scoped_observations.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/table_view_controller.h"
#include "reader/chm_option_list_view_controller.h"
#include "reader/preferences.h"

class WPJAlertController;

class CHMReadingOptionsController : public ui::TableViewController {
 public:
  enum Section : std::size_t { SectionDisplay = 0, SectionFormatting = 1, SectionAdvanced = 2 };

  static std::shared_ptr<CHMReadingOptionsController> init();
  CHMReadingOptionsController();
  std::string className() const override { return "CHMReadingOptionsController"; }

  // The preference keys of the formatting section in row order, and their row titles.
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<std::string>& titles() const { return titles_; }

  // --- actions
  // Asks, then restores every preset but the sync set's identity.
  void reset(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  // The alert that reset shows while it is shown.
  const std::shared_ptr<WPJAlertController>& resetAlert() const { return resetAlert_; }
  void done(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void brightnessChanged(const std::shared_ptr<ui::Slider>& slider);
  void switchValueChanged(const std::shared_ptr<ui::Switch>& control, const std::string& key);
  // The appearance, the margins, the font size's mode and steps, and the line height's steps.
  void segValueChanged(const std::shared_ptr<ui::SegmentedControl>& control, const std::string& key);
  // A Close button on the left exactly while the screen is shown with no popover arrow.
  void updateCloseItem();

  // The screen a row opens: a choice list for a font or hyphenation row, the encoding list for the
  // "Text Encoding" row; none for the other rows.
  std::shared_ptr<ui::ViewController> viewControllerForRowAtIndexPath(const base::IndexPath& path);

  // --- the choice lists
  std::vector<CHMOptionListViewController::Section> headerFonts();
  std::vector<CHMOptionListViewController::Section> bodyFonts();
  std::vector<CHMOptionListViewController::Section> codeFonts();
  // Installed families with at least one monospaced face, sorted as people sort; worked out once per
  // screen.
  const std::vector<std::string>& monospaceFonts();
  // Two-letter languages with a hyphenation dictionary, sorted by their names in the user's language.
  static std::vector<std::string> supportedHyphenationLanguages();

  // --- the screen and its table
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) override;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForFooterInSection(ui::TableView&, std::size_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;

 private:
  bool isCHMBook() const;
  bool showsAllFormattingRows() const { return preferences_.isExtraFormattingEnabled(); }
  std::shared_ptr<ui::TableViewCell> formattingCell(ui::TableView& table, const base::IndexPath& path);
  std::shared_ptr<ui::TableViewCell> fontSizeCell(ui::TableView& table);
  std::shared_ptr<ui::TableViewCell> lineHeightCell(ui::TableView& table);
  // "Recommended": the names that are installed families; "Or You'll Like": every other installed family.
  std::vector<CHMOptionListViewController::Section> fontSections(std::vector<std::string> names);
  void preferencesDidChange(const std::string& key);

  CHMPreferences preferences_;
  std::vector<std::string> keys_, titles_;
  std::optional<std::vector<std::string>> monospaceFonts_;
  std::shared_ptr<WPJAlertController> resetAlert_;
  base::ScopedObservations observations_;  // last: goes first
};

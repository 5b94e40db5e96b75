#pragma once
// The choice list the reading options push for a font or the hyphenation language: rows of font
// families in titled sections, or "Disable Hyphenation" above the languages that have a hyphenation
// dictionary. The stored value's row carries the check mark; choosing a row stores its value at once
// and moves the check mark there. The list stays open.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/ui/table_view_controller.h"
#include "reader/preferences.h"

class CHMOptionListViewController : public ui::TableViewController {
 public:
  static constexpr const char* kCellIdentifier = "FONTCELLID";

  // One titled section of font family names.
  struct Section {
    std::string title;
    std::vector<std::string> names;
  };

  static std::shared_ptr<CHMOptionListViewController> init();
  CHMOptionListViewController();
  std::string className() const override { return "CHMOptionListViewController"; }

  // Font lists: the sections of family names.
  void setOptions(std::vector<Section> sections) { sections_ = std::move(sections); }
  // The hyphenation list: language identifiers ("de", "en").
  void setLanguageOptions(std::vector<std::string> languages) { languages_ = std::move(languages); }
  // True when the options are titled sections.
  bool optionsContainsSubOptions() const { return !sections_.empty(); }

  const std::string& userDefaultsKey() const { return userDefaultsKey_; }
  // "hyphenationForLanguage" makes a hyphenation list; a key containing "Font" a font list.
  void setUserDefaultsKey(std::string key);
  bool isHyphenationList() const { return hyphenationList_; }
  bool isFontList() const { return fontList_; }

  // The row carrying the check mark; none until one is marked.
  const std::optional<base::IndexPath>& indexPathForCheckmark() const { return indexPathForCheckmark_; }

  // The value a row stands for: a family name, a language identifier, or "" for "Disable Hyphenation".
  std::string valueAtIndexPath(const base::IndexPath& path) const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForFooterInSection(ui::TableView&, std::size_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;

 private:
  // The stored value as the rows compare it: "" while a hyphenation list's hyphenation is off; for a
  // font list, the family the pages are drawn in.
  std::optional<std::string> storedValue() const;
  std::optional<base::IndexPath> indexPathOfValue(const std::string& value) const;

  CHMPreferences preferences_;
  std::vector<Section> sections_;
  std::vector<std::string> languages_;
  std::string userDefaultsKey_;
  bool hyphenationList_ = false, fontList_ = false;
  std::optional<base::IndexPath> indexPathForCheckmark_;
};

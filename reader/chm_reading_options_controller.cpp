/*
 * Runs the reading options table. It has a display section for brightness and appearance, a
 * formatting section whose rows follow the parallel keys_ and titles_ lists, and, for CHM books
 * only, an advanced section with the text encoding row. Controls report value changes to handlers
 * that write the preference, except the slider, which sets the screen brightness. The screen
 * redraws in preferencesDidChange when a change notification names a key. Choice rows push an
 * option list bound to their defaults key, and the Defaults button writes the preset values back.
 * A reused cell gets fresh controls or cleared targets on each reload, so one control never fires
 * twice.
 */
#include "reader/chm_reading_options_controller.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "engine/chm_document.h"
#include "platform/base/hyphenation.h"
#include "platform/base/string_format.h"
#include "platform/store/sort_descriptor.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"
#include "platform/ui/stack_view.h"
#include "reader/chm_encoding_list_view_controller.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_reading_option_cells.h"
#include "reader/chm_user_font_family_names.h"
#include "reader/font_choices.h"
#include "toolkit/model/dealloc_removal_observers.h"
#include "toolkit/ui/font_extensions.h"
#include "toolkit/ui/view_controller_extensions.h"
#include "toolkit/ui/wpj_alert_controller.h"

namespace {

// This switch decides whether the rest of the formatting rows are shown, which is why toggling it
// reloads the whole section or table.
constexpr const char* kExtraFormattingKey = "extraFormattingEnabled";
constexpr const char* kFooter =
    "Extra Text Formatting can enhance readability but also may break page layout. Turn off to keep original "
    "formatting when in any doubt.";
// The font size moves between these points; the line height between these multiples.
constexpr std::int64_t kSmallestFontSize = 9, kLargestFontSize = 96;
// One step moves the line height by 0.1, clamped to the range 1 to 3.
constexpr double kLowestLineHeight = 1, kHighestLineHeight = 3, kLineHeightStep = 0.1;

// Picks the formatting rows that open a choice list: headingFont, bodyFont and codeFont by their
// suffix, and hyphenationForLanguage by its "Language" suffix.
bool isChoiceKey(const std::string& key) { return key.ends_with("Font") || key.ends_with("Language"); }

// Tells the screen of the control's value changes, with the preference key the control edits.
template <class Control>
void sendValueChanges(const std::shared_ptr<Control>& control, const std::shared_ptr<CHMReadingOptionsController>& screen,
                      void (CHMReadingOptionsController::*action)(const std::shared_ptr<Control>&, const std::string&),
                      std::string key) {
  // Both the screen and the control are captured weakly, so the control's target keeps neither
  // alive. The action runs only while both still exist, and the key is captured by value.
  std::weak_ptr<CHMReadingOptionsController> weakScreen = screen;
  std::weak_ptr<Control> weakControl = control;
  control->addTarget(ui::TargetAction::callback([weakScreen, weakControl, action, key](const auto&) {
                       auto s = weakScreen.lock();
                       auto c = weakControl.lock();
                       if (s && c) ((*s).*action)(c, key);
                     }),
                     ui::ControlEventValueChanged);
}

// Orders names with the locale-aware standard comparison instead of byte order.
void sortForPeople(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return store::localizedStandardCompare(a, b) < 0; });
}

// A row's text keeps to one line and shrinks down to half size to fit.
void fitOnOneLine(ui::TableViewCell& cell) {
  cell.textLabel()->setNumberOfLines(1);
  cell.textLabel()->setAdjustsFontSizeToFitWidth(true);
  cell.textLabel()->setMinimumScaleFactor(0.5);
}

// Reuses a queued cell with the identifier if there is one. Otherwise it makes a plain cell in the
// given style, or a Cell subclass built from the identifier alone, which ignores the style.
template <class Cell = ui::TableViewCell>
std::shared_ptr<ui::TableViewCell> dequeue(ui::TableView& table, const std::string& identifier,
                                           ui::TableViewCellStyle style = ui::TableViewCellStyle::Default) {
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (cell) return cell;
  if constexpr (std::is_same_v<Cell, ui::TableViewCell>) return ui::TableViewCell::initWithStyle(style, identifier);
  else return std::make_shared<Cell>(identifier);
}

// A row whose control is its accessory, sized to fit; it shows no selection highlight.
std::shared_ptr<ui::TableViewCell> controlRow(ui::TableView& table, const std::string& identifier, const std::string& title,
                                              const std::shared_ptr<ui::View>& control) {
  auto cell = dequeue(table, identifier);
  cell->textLabel()->setText(title);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // A reused row has its previous accessory replaced by the new control.
  cell->setAccessoryView(control);
  return cell;
}

std::shared_ptr<ui::SegmentedControl> imageSegments(const char* first, const char* second, double width) {
  auto control = std::make_shared<ui::SegmentedControl>();
  control->insertSegmentWithImage(ui::Image::systemImageNamed(first), 0);
  control->insertSegmentWithImage(ui::Image::systemImageNamed(second), 1);
  control->setWidth(width, 0);
  control->setWidth(width, 1);
  // Momentary segments act as step buttons and keep no selection. segValueChanged checks
  // isMomentary to tell the font size steps apart from the System/Custom choice.
  control->setMomentary(true);
  return control;
}

}  // namespace

std::shared_ptr<CHMReadingOptionsController> CHMReadingOptionsController::init() {
  auto controller = std::make_shared<CHMReadingOptionsController>();
  std::weak_ptr<CHMReadingOptionsController> weak = controller;
  // The observer's token is kept in observations_. A notification whose user info lacks a string
  // under the preferences key is ignored.
  addDeallocRemovalObserverForName(controller->observations_, CHMPreferencesDidChangeNotification,
                                   [weak](const base::Notification& notification) {
                                     auto self = weak.lock();
                                     auto key = notification.userInfo.find(CHMPreferencesUserInfoKey);
                                     if (self && key != notification.userInfo.end() && key->second.string())
                                       self->preferencesDidChange(*key->second.string());
                                   });
  return controller;
}

// keys_ and titles_ run in parallel: formatting row i shows titles_[i] and edits keys_[i].
// fontSizeCell and lineHeightCell read titles_[2] and titles_[3], so the two lists must stay in
// this order.
CHMReadingOptionsController::CHMReadingOptionsController()
    : TableViewController(ui::TableViewStyle::Grouped),
      keys_{"extraFormattingEnabled", "pageMargins", "fontSize", "lineHeight", "headingFont",
            "bodyFont", "codeFont", "textJustifyEnabled", "hyphenationForLanguage"} {
  for (const char* title : {"Extra Text Formatting", "Margins", "Font Size", "Line Height", "Heading Font", "Body Font",
                            "Monospace Font", "Full Justification", "Hyphenation"})
    titles_.push_back(CHMLocalizedString(title));
  setTitle(CHMLocalizedString("Settings"));
}

// With no current document this is false, so the table has only two sections and the encoding row
// is not offered.
bool CHMReadingOptionsController::isCHMBook() const {
  auto document = CHMDocument::currentDocument();
  return document && document->bookType() == CHMDocument::CHMBookTypeCHM;
}

// --- the screen

void CHMReadingOptionsController::viewDidLoad() {
  TableViewController::viewDidLoad();
  navigationItem()->setRightBarButtonItem(
      ui::BarButtonItem::initWithTitle(CHMLocalizedString("Defaults"), ui::BarButtonItemStyle::Plain,
                                       ui::TargetAction::member(sharedAs<CHMReadingOptionsController>(),
                                                                &CHMReadingOptionsController::reset)));
  // Rows size themselves, with 44 points as the estimate.
  tableView()->setEstimatedRowHeight(44);
  tableView()->setRowHeight(ui::TableView::kAutomaticDimension);
}

void CHMReadingOptionsController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Back from the encoding list: the row names the encoding the book reads in now.
  const auto& table = tableView();
  // Skipped before the table has data, and when the book shows no advanced section, because
  // reloading a missing row is not allowed.
  if (table->hasLoadedData() && table->numberOfSections() > SectionAdvanced)
    table->reloadRowsAtIndexPaths({{SectionAdvanced, 0}}, ui::TableViewRowAnimation::None);
  if (auto navigation = navigationController()) navigation->setToolbarHidden(true, false);
  // The close item is recomputed both on appearing and on trait changes, since either can change
  // how the screen is presented.
  updateCloseItem();
}

void CHMReadingOptionsController::traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) {
  TableViewController::traitCollectionDidChange(previous);
  updateCloseItem();
}

void CHMReadingOptionsController::updateCloseItem() {
  wpj_updateCloseItem(sharedAs<ui::ViewController>(),
                      ui::TargetAction::member(sharedAs<CHMReadingOptionsController>(), &CHMReadingOptionsController::done));
}

void CHMReadingOptionsController::done(const std::shared_ptr<ui::ModelObject>&) {
  // Dismisses the nearest presented ancestor; nothing happens when the screen was not presented.
  if (auto presented = wpj_presentedAncestor(sharedAs<ui::ViewController>())) presented->dismiss(true);
}

// --- the table

std::size_t CHMReadingOptionsController::numberOfSectionsInTableView(ui::TableView&) { return isCHMBook() ? 3 : 2; }

std::size_t CHMReadingOptionsController::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) {
  switch (section) {
    case SectionDisplay: return 2;
    // When not all rows are shown, only row 0 appears, which is the Extra Text Formatting switch.
    case SectionFormatting: return showsAllFormattingRows() ? keys_.size() : 1;
    case SectionAdvanced: return 1;
    default: return 0;
  }
}

std::optional<std::string> CHMReadingOptionsController::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  // The section header repeats the switch's title.
  if (section == SectionFormatting) return CHMLocalizedString("Extra Text Formatting");
  if (section == SectionAdvanced) return CHMLocalizedString("Advanced (current document)");
  return std::nullopt;
}

std::optional<std::string> CHMReadingOptionsController::tableViewTitleForFooterInSection(ui::TableView&, std::size_t section) {
  if (section == SectionFormatting) return CHMLocalizedString(kFooter);
  return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> CHMReadingOptionsController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                              const base::IndexPath& path) {
  auto self = sharedAs<CHMReadingOptionsController>();
  std::shared_ptr<ui::TableViewCell> cell;
  if (path.section() == SectionDisplay && path.row() == 0) {
    cell = dequeue<CHMBrightnessCell>(table, "OPTIONBRIGHTNESSCELL");
    const auto& slider = std::static_pointer_cast<CHMBrightnessCell>(cell)->slider();
    slider->setValue(ui::Screen::mainScreen()->brightness());
    // Old targets are removed first, so a reused cell does not call the handler once per earlier
    // configuration.
    slider->removeAllTargets();
    slider->addTarget(ui::TargetAction::member(self, &CHMReadingOptionsController::brightnessChanged),
                      ui::ControlEventValueChanged);
  } else if (path.section() == SectionDisplay) {
    cell = dequeue<CHMApperanceCell>(table, "APPEARANCECELL");
    const auto& control = std::static_pointer_cast<CHMApperanceCell>(cell)->segControl();
    const std::int64_t style = preferences_.userInterfaceStyle();
    // A stored style outside 0 to 2 leaves no segment selected instead of an invalid index.
    control->setSelectedSegmentIndex(style >= 0 && style <= 2 ? style : ui::SegmentedControl::kNoSegment);
    control->removeAllTargets();
    sendValueChanges(control, self, &CHMReadingOptionsController::segValueChanged, "userInterfaceStyle");
  } else if (path.section() == SectionFormatting) {
    cell = formattingCell(table, path);
  } else {
    cell = dequeue(table, "ENCODINGCELL", ui::TableViewCellStyle::Value1);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(CHMLocalizedString("Text Encoding"));
    auto document = CHMDocument::currentDocument();
    // With no current document, -1 is passed, the value that stands for no chosen encoding.
    cell->detailTextLabel()->setText(CHMEncodingListViewController::nameForEncoding(
        document ? static_cast<std::int64_t>(document->userTextEncoding()) : -1));
  }
  // Applied to every row, including the subclass cells.
  fitOnOneLine(*cell);
  return cell;
}

std::shared_ptr<ui::TableViewCell> CHMReadingOptionsController::formattingCell(ui::TableView& table, const base::IndexPath& path) {
  // The row indexes keys_ directly. This is valid because the section has either keys_.size() rows
  // or just row 0.
  const std::string& key = keys_[path.row()];
  const std::string& title = titles_[path.row()];
  auto self = sharedAs<CHMReadingOptionsController>();

  // Keys ending in "Enabled" (extraFormattingEnabled and textJustifyEnabled) get a switch. A new
  // switch is made each time, and controlRow swaps it in as the accessory.
  if (key.ends_with("Enabled")) {
    auto control = std::make_shared<ui::Switch>();
    control->setOn(preferences_.defaults().boolForKey(key));
    control->sizeToFit();
    sendValueChanges(control, self, &CHMReadingOptionsController::switchValueChanged, key);
    return controlRow(table, "OPTIONSWITCHCELL", title, control);
  }
  if (key == "pageMargins") {
    auto control = ui::SegmentedControl::initWithItems({CHMLocalizedString("Smart"), CHMLocalizedString("None"),
                                                        CHMLocalizedString(" Sm "), CHMLocalizedString(" Md "),
                                                        CHMLocalizedString(" Lg ")});
    control->setApportionsSegmentWidthsByContent(true);
    const std::int64_t margins = preferences_.pageMargins();
    // The five segments are stored as their index, 0 to 4. A stored value outside that range shows
    // no selection.
    control->setSelectedSegmentIndex(margins >= 0 && margins <= 4 ? margins : ui::SegmentedControl::kNoSegment);
    control->sizeToFit();
    sendValueChanges(control, self, &CHMReadingOptionsController::segValueChanged, key);
    return controlRow(table, "PAGEMARGINS-CELL", title, control);
  }
  if (key == "fontSize") return fontSizeCell(table);
  if (key == "lineHeight") return lineHeightCell(table);

  // A choice row: a font family, shown in its own face, or the hyphenation language.
  auto cell = dequeue(table, "OPTIONFONTCELL", ui::TableViewCellStyle::Value1);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->textLabel()->setText(title);
  const auto& detail = cell->detailTextLabel();
  if (key == "hyphenationForLanguage") {
    detail->setFont(ui::Font::boldSystemFontOfSize(15));
    detail->setText(preferences_.isHyphenationEnabled() ? base::localeDisplayName(*preferences_.hyphenationForLanguage())
                                                        : CHMLocalizedString("Disabled"));
  } else {
    // A stored family that is not installed is shown as the one the pages fall back to.
    const std::string family = fontFamilyInUse(key, preferences_.defaults().stringForKey(key).value_or(""));
    // The family name is drawn in that family's own face.
    detail->setFont(fontShowingFamilyName(family, 15));
    detail->setText(family);
  }
  return cell;
}

std::shared_ptr<ui::TableViewCell> CHMReadingOptionsController::fontSizeCell(ui::TableView& table) {
  auto self = sharedAs<CHMReadingOptionsController>();
  // Captures self by reference; this is safe because the lambda is used only within this call.
  auto send = [&self](const std::shared_ptr<ui::SegmentedControl>& control) {
    sendValueChanges(control, self, &CHMReadingOptionsController::segValueChanged, "fontSize");
  };

  const bool followsSystem = preferences_.fontSizeFollowsSystem();
  auto mode = ui::SegmentedControl::initWithItems({CHMLocalizedString("System"), CHMLocalizedString("Custom")});
  // Segment 0 means follow the system size and segment 1 means a custom size. Both this control
  // and the steps send under the key "fontSize".
  mode->setSelectedSegmentIndex(followsSystem ? 0 : 1);
  send(mode);
  auto steps = imageSegments("textformat.size.smaller", "textformat.size.larger", 44);
  // The step buttons are hidden while the size follows the system, because they only move the
  // custom size.
  steps->setHidden(followsSystem);
  const float size = preferences_.fontSize();
  steps->setEnabled(size > kSmallestFontSize, 0);
  // Each step is disabled at its bound: a size of 9 disables smaller and a size of 96 disables
  // larger.
  steps->setEnabled(size < kLargestFontSize, 1);
  send(steps);

  auto stack = ui::StackView::initWithArrangedSubviews({mode, steps});
  stack->setAxis(ui::LayoutAxis::Horizontal);
  stack->setDistribution(ui::StackViewDistribution::Fill);
  stack->setSpacing(0);
  // A fixed 240 by 32 frame, because an accessory view is not sized by Auto Layout in this row.
  stack->setFrame(ui::Rect::make(0, 0, 240, 32));
  return controlRow(table, "FONTSIZE-CELL", titles_[2], stack);
}

std::shared_ptr<ui::TableViewCell> CHMReadingOptionsController::lineHeightCell(ui::TableView& table) {
  auto steps = imageSegments("text.badge.minus", "text.badge.plus", 64);
  const float height = preferences_.lineHeight();
  steps->setEnabled(height > kLowestLineHeight, 0);
  // A line height of 1.0 disables the minus button, and 3.0 disables the plus button.
  steps->setEnabled(height < kHighestLineHeight, 1);
  steps->sizeToFit();
  sendValueChanges(steps, sharedAs<CHMReadingOptionsController>(), &CHMReadingOptionsController::segValueChanged,
                   "lineHeight");
  return controlRow(table, "LINEHEIGHT-CELL", titles_[3], steps);
}

// --- writing the controls

void CHMReadingOptionsController::brightnessChanged(const std::shared_ptr<ui::Slider>& slider) {
  // The slider value goes straight to the screen's brightness; nothing is stored in the
  // preferences.
  ui::Screen::mainScreen()->setBrightness(slider->value());
}

void CHMReadingOptionsController::switchValueChanged(const std::shared_ptr<ui::Switch>& control, const std::string& key) {
  preferences_.setValueForDefaultsKey(base::Value(control->isOn()), key);
  // The section is reloaded so the other formatting rows appear or disappear with the switch.
  if (key == kExtraFormattingKey && isViewLoaded())
    tableView()->reloadSections({SectionFormatting}, ui::TableViewRowAnimation::Automatic);
}

void CHMReadingOptionsController::segValueChanged(const std::shared_ptr<ui::SegmentedControl>& control, const std::string& key) {
  const long index = control->selectedSegmentIndex();
  // Nothing is written when no segment is selected.
  if (index == ui::SegmentedControl::kNoSegment) return;
  if (key == "userInterfaceStyle") {
    preferences_.setUserInterfaceStyle(index);
  } else if (key == "pageMargins") {
    preferences_.setValueForDefaultsKey(base::Value(static_cast<long long>(index)), key);
  } else if (key == "fontSize" && !control->isMomentary()) {
    preferences_.setFontSizeFollowsSystem(index == 0);
    // Row 2, the font size row, is reloaded to show or hide the step buttons. This happens only
    // when that row is on screen, which requires all rows to be shown.
    if (isViewLoaded() && showsAllFormattingRows())
      tableView()->reloadRowsAtIndexPaths({{SectionFormatting, 2}}, ui::TableViewRowAnimation::Automatic);
  } else if (key == "fontSize") {
    // One step up or down from the stored size: 9 minus one gives 8, which is raised back to 9,
    // and 96 plus one gives 97, which is cut to 96.
    std::int64_t size = preferences_.defaults().integerForKey(key) + (index == 0 ? -1 : 1);
    size = index == 0 ? std::max(size, kSmallestFontSize) : std::min(size, kLargestFontSize);
    preferences_.setValueForDefaultsKey(base::Value(static_cast<long long>(size)), key);
  } else if (key == "lineHeight") {
    const double step = index == 0 ? -kLineHeightStep : kLineHeightStep;
    // The sum goes through float, so a value can land just past a bound. For example, 1.05 minus
    // 0.1 gives 0.95, which the next line raises to 1.
    float height = static_cast<float>(static_cast<double>(preferences_.lineHeight()) + step);
    if (height >= kHighestLineHeight) height = kHighestLineHeight;
    if (height <= kLowestLineHeight) height = kLowestLineHeight;
    preferences_.setValueForDefaultsKey(base::Value(static_cast<double>(height)), key);
  }
}

// --- following the preferences

void CHMReadingOptionsController::preferencesDidChange(const std::string& key) {
  // Rows read the preferences when they load, so an unloaded view has nothing to update.
  if (!isViewLoaded()) return;
  const auto& table = tableView();
  if (key == kExtraFormattingKey) {
    // The switch changes the section's row count, so only a full reload keeps the table
    // consistent.
    table->reloadData();
    return;
  }
  if (key == "userInterfaceStyle") {
    // Only a visible cell is updated, by setting its selection without reloading the row.
    if (auto cell = std::dynamic_pointer_cast<CHMApperanceCell>(table->cellForRowAtIndexPath({SectionDisplay, 1})))
      cell->segControl()->setSelectedSegmentIndex(preferences_.userInterfaceStyle());
    return;
  }
  auto found = std::find(keys_.begin(), keys_.end(), key);
  // Keys that have no formatting row are ignored here.
  if (found == keys_.end()) return;
  const std::size_t row = static_cast<std::size_t>(found - keys_.begin());
  // A single row is reloaded only while the section shows all of keys_. Otherwise the table's
  // shape may not match the key's row, so everything is reloaded.
  if (table->hasLoadedData() && table->numberOfSections() > SectionFormatting &&
      table->numberOfRowsInSection(SectionFormatting) == keys_.size())
    table->reloadRowsAtIndexPaths({{SectionFormatting, row}}, ui::TableViewRowAnimation::Automatic);
  else
    table->reloadData();
}

// --- defaults

void CHMReadingOptionsController::reset(const std::shared_ptr<ui::ModelObject>&) {
  std::weak_ptr<CHMReadingOptionsController> weak = sharedAs<CHMReadingOptionsController>();
  // The alert is kept in resetAlert_ until one of its actions runs and clears it.
  resetAlert_ = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert,
                                                              CHMLocalizedString("Reset All Options"),
                                                              CHMLocalizedString("All options will be restored to app defaults."));
  resetAlert_->addActionWithTitleBlock(CHMLocalizedString("Reset"), [weak](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    self->resetAlert_.reset();
    // The sync set's identity is not an option: writing its preset back would join the set a restore
    // left and pull the replaced data back into the library.
    for (const auto& [key, preset] : CHMPreferences::presetDefaults())
      if (key != "ensembleIdentifier") self->preferences_.setValueForDefaultsKey(preset, key);
  });
  // Cancelling only releases the alert and writes nothing.
  resetAlert_->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), [weak](const auto&, const auto&) {
    if (auto self = weak.lock()) self->resetAlert_.reset();
  });
  resetAlert_->showAlertFromViewController(sharedAs<ui::ViewController>());
}

// --- choosing a row

std::shared_ptr<ui::ViewController> CHMReadingOptionsController::viewControllerForRowAtIndexPath(const base::IndexPath& path) {
  // The encoding list is offered only for a CHM book, the same condition that adds the advanced
  // section.
  if (path.section() == SectionAdvanced && isCHMBook()) return CHMEncodingListViewController::init();
  // Rows that are not choice rows give no screen, so selecting them does nothing.
  if (path.section() != SectionFormatting || path.row() >= keys_.size() || !isChoiceKey(keys_[path.row()])) return nullptr;
  const std::string& key = keys_[path.row()];
  auto list = CHMOptionListViewController::init();
  if (key == "hyphenationForLanguage") {
    list->setLanguageOptions(supportedHyphenationLanguages());
    list->setTitle(CHMLocalizedString("Hyphenation for Language"));
  } else {
    // codeFont gets the monospaced families, headingFont gets the heading list, and every other
    // font key gets the body list.
    list->setOptions(key == "codeFont" ? codeFonts() : key == "headingFont" ? headerFonts() : bodyFonts());
    list->setTitle(base::stringWithFormat(CHMLocalizedString("Select %@"), {base::Value(titles_[path.row()])}));
  }
  // The list writes the chosen value under this key.
  list->setUserDefaultsKey(key);
  return list;
}

void CHMReadingOptionsController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath& path) {
  auto next = viewControllerForRowAtIndexPath(path);
  auto navigation = navigationController();
  // The next screen is pushed only when there is one and this screen sits in a navigation
  // controller.
  if (next && navigation) navigation->pushViewController(next, true);
}

// --- the choice lists

std::vector<CHMOptionListViewController::Section> CHMReadingOptionsController::fontSections(std::vector<std::string> names) {
  // A family that is not installed would change nothing on the page: it is not offered.
  std::vector<std::string> recommended = installedFamilies(names);
  // The second section lists every installed family that is not already recommended, sorted for
  // reading.
  const std::set<std::string> taken(recommended.begin(), recommended.end());
  std::vector<std::string> others;
  for (const auto& family : ui::Font::familyNames())
    if (!taken.count(family)) others.push_back(family);
  sortForPeople(others);
  return {{CHMLocalizedString("Recommended"), std::move(recommended)},
          {CHMLocalizedString("Or You'll Like"), std::move(others)}};
}

std::vector<CHMOptionListViewController::Section> CHMReadingOptionsController::headerFonts() {
  // The user's own font families come first, followed by the fixed suggestions.
  std::vector<std::string> recommended = CHMUserFontFamilyNames();
  for (const char* family : {"Tisa Mobi Pro", "Avenir Next", "Gill Sans", "Futura", "Helvetica Neue", "OpenDyslexic3"})
    recommended.emplace_back(family);
  return fontSections(std::move(recommended));
}

std::vector<CHMOptionListViewController::Section> CHMReadingOptionsController::bodyFonts() {
  std::vector<std::string> recommended = CHMUserFontFamilyNames();
  for (const char* family : {"Tisa Mobi Pro", "Georgia", "Hoefler Text", "Avenir Next", "Cochin", "Verdana", "OpenDyslexic3"})
    recommended.emplace_back(family);
  return fontSections(std::move(recommended));
}

std::vector<CHMOptionListViewController::Section> CHMReadingOptionsController::codeFonts() {
  return fontSections(monospaceFonts());
}

const std::vector<std::string>& CHMReadingOptionsController::monospaceFonts() {
  // The scan over every face of every family runs once per controller, and its result is cached in
  // monospaceFonts_.
  if (!monospaceFonts_) {
    std::vector<std::string> families;
    // A family counts when any of its faces is monospaced: some families keep a fixed-width face
    // beside proportional ones.
    auto anyFaceMonospaced = [](const std::string& family) {
      return std::ranges::any_of(ui::Font::fontNamesForFamilyName(family), [](const std::string& name) {
        // The face is only probed for fixed width, so the size of 12 does not affect the result.
        auto font = ui::Font::fontWithName(name, 12);
        return font && wpj_isMonospace(*font);
      });
    };
    for (const auto& family : ui::Font::familyNames())
      if (anyFaceMonospaced(family)) families.push_back(family);
    sortForPeople(families);
    monospaceFonts_ = std::move(families);
  }
  return *monospaceFonts_;
}

std::vector<std::string> CHMReadingOptionsController::supportedHyphenationLanguages() {
  struct Named {
    std::string identifier, name;
  };
  std::vector<Named> languages;
  for (auto& identifier : base::hyphenationLanguages())
    if (identifier.size() == 2) languages.push_back({identifier, base::localeDisplayName(identifier)});
  // The languages are sorted by their display names, but the identifiers are what get returned.
  std::sort(languages.begin(), languages.end(),
            [](const Named& a, const Named& b) { return store::localizedStandardCompare(a.name, b.name) < 0; });
  std::vector<std::string> identifiers;
  for (auto& language : languages) identifiers.push_back(std::move(language.identifier));
  return identifiers;
}

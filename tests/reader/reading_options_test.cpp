/*
 * Tests the reading options screen by driving its controls and checking what lands in the standard
 * user defaults. SetUp writes stub hyphenation dictionaries into a temporary folder and opens a
 * sample CHM book as the current document. show() then puts a fresh CHMReadingOptionsController at
 * the root of a navigation controller in a window. The cell helpers scroll a row into view and run
 * a turn before reading it, so off-screen rows have a cell to inspect or tap. Announcements
 * records every CHMPreferencesDidChangeNotification key, so a test checks both the stored value
 * and exactly which keys were announced.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "engine/chm_document.h"
#include "platform/base/hyphenation.h"
#include "platform/base/notification_center.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/stack_view.h"
#include "reader/chm_encoding_list_view_controller.h"
#include "reader/chm_option_list_view_controller.h"
#include "reader/chm_reading_option_cells.h"
#include "reader/chm_reading_options_controller.h"
#include "reader/chm_user_font_family_names.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/font_variant.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"
#include "toolkit/ui/wpj_alert_controller.h"

using base::IndexPath;
using base::Value;

namespace {

// The keys of every CHMPreferencesDidChangeNotification, in order.
struct Announcements {
  // Passing nullptr as the object observes posts from any sender. The lambda captures this, so an
  // Announcements must stay where it was built; every test keeps it as a local.
  Announcements() {
    token = base::NotificationCenter::defaultCenter().addObserver(
        CHMPreferencesDidChangeNotification, nullptr,
        [this](const base::Notification& n) { keys.push_back(*n.userInfo.at(CHMPreferencesUserInfoKey).string()); });
  }
  // Unregisters with the saved token so a later post cannot append to the keys of a destroyed
  // object.
  ~Announcements() { base::NotificationCenter::defaultCenter().removeObserver(token); }
  // Appended in arrival order, so a test can tell one announcement from several or none.
  std::vector<std::string> keys;
  base::ObserverToken token;
};

// Every test starts with the sample CHM book as the current document, English UI text and four
// stub dictionaries; it calls show() itself once the defaults it needs are written.
class ReadingOptionsTest : public testing_support::UITest {
 public:
  // The base SetUp must come first; the dictionaries and the book are set up inside the UI
  // environment it prepares.
  void SetUp() override {
    UITest::SetUp();
    ::setenv("LANGUAGE", "en", 1);
    // Only the file names matter, each file holds a single byte. en_US, de and de_CH give two
    // languages, English and German, and haw is included to be left out as a three-letter code.
    for (const char* name : {"hyph_en_US.dic", "hyph_de.dic", "hyph_de_CH.dic", "hyph_haw.dic"})
      std::ofstream(dictionaries.path() / name) << "x";
    // Points hyphenation at the temporary folder before any screen is shown, so the hyphenation
    // row and list see only these four files.
    base::setHyphenationDictionaryFolderForTesting(dictionaries.path());
    // The CHM book makes the screen show its third section for the text encoding.
    openBook(testing_support::sharedFixture("putty.chm"));
  }
  // Drops whatever book the test left as current before the base teardown, then clears LANGUAGE so
  // it does not reach later tests.
  void TearDown() override {
    CHMDocument::setCurrentDocument(nullptr);
    UITest::TearDown();
    ::unsetenv("LANGUAGE");
  }

  // The same store the controller writes to, so tests seed and read preferences through it.
  static base::UserDefaults& defaults() { return *base::UserDefaults::standardUserDefaults(); }
  // The screen reads the current document when it is built, so a test that switches books must
  // call show() again afterwards.
  void openBook(const std::filesystem::path& file) {
    CHMDocument::setCurrentDocument(CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string())));
  }
  // The options as the reading screen shows them: the root of a navigation stack.
  void show(ui::Size size = {1024, 768}) {
    // Each call builds a new controller, navigation stack and window, and the member assignments
    // release the previous ones. Values seeded before this call are what the rows start from.
    options = CHMReadingOptionsController::init();
    navigation = ui::NavigationController::initWithRootViewController(options);
    window = showInWindow(navigation, size);
  }
  // The row's cell, scrolled into view.
  std::shared_ptr<ui::TableViewCell> cell(const IndexPath& path) {
    // Without the scroll and the turn, a row below the visible area may have no cell yet.
    auto table = options->tableView();
    table->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::None, false);
    runTurn();
    return table->cellForRowAtIndexPath(path);
  }
  template <class Control>
  std::shared_ptr<Control> accessory(const IndexPath& path) {
    // Answers null when the accessory is missing or of another type, so a wrong row shows up as a
    // null dereference in the test.
    return std::dynamic_pointer_cast<Control>(cell(path)->accessoryView());
  }
  // The font size row's controls: System/Custom, and the smaller/larger steps.
  std::shared_ptr<ui::SegmentedControl> fontSizeControl(std::size_t index) {
    // Row 2 of section 1 carries a stack instead of a single control; the layout pass makes sure
    // its arranged subviews are in place before one is picked by position.
    auto stack = accessory<ui::StackView>({1, 2});
    stack->layoutIfNeeded();
    return std::dynamic_pointer_cast<ui::SegmentedControl>(stack->arrangedSubviews()[index]);
  }
  // Taps the row and answers the screen it pushed.
  template <class Screen>
  std::shared_ptr<Screen> open(const IndexPath& path) {
    // Brings the row on screen first so the simulated tap hits a real cell.
    cell(path);
    options->tableView()->simulateTapRowAtIndexPath(path);
    // Lets the push finish; without it topViewController could still be the options screen. A null
    // return means nothing of the requested type was pushed.
    advance(1);
    return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
  }
  std::string detailOf(const IndexPath& path) { return cell(path)->detailTextLabel()->text(); }

  // Declared first, so it is built before and torn down after the views below, which are released
  // while the reader's process-wide state still exists.
  reader_testing::ReaderEnvironment environment;
  testing_support::TempDir dictionaries;
  std::shared_ptr<CHMReadingOptionsController> options;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Window> window;
};

}  // namespace

// Section 0 has the brightness and appearance rows, section 1 has the extra formatting switch and
// its eight formatting rows, and section 2 has the encoding row that only a CHM book gets.
TEST_F(ReadingOptionsTest, ACHMBookHasAnEncodingSectionAndExtraFormattingShowsTheFormattingRows) {
  show();
  auto table = options->tableView();
  EXPECT_EQ(options->title(), "Settings");
  EXPECT_EQ(options->navigationItem()->rightBarButtonItem()->title(), "Defaults");
  EXPECT_TRUE(navigation->isToolbarHidden());
  // An assert, because the checks below read sections 1 and 2 and would be meaningless if they
  // were missing.
  ASSERT_EQ(table->numberOfSections(), 3u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 2u);
  EXPECT_EQ(table->numberOfRowsInSection(1), 9u);
  EXPECT_EQ(table->headerTitleForSection(1), "Extra Text Formatting");
  EXPECT_EQ(table->footerTitleForSection(1),
            "Extra Text Formatting can enhance readability but also may break page layout. Turn off to keep original "
            "formatting when in any doubt.");
  EXPECT_EQ(table->headerTitleForSection(2), "Advanced (current document)");
  auto encoding = cell({2, 0});
  EXPECT_EQ(encoding->textLabel()->text(), "Text Encoding");
  EXPECT_EQ(encoding->detailTextLabel()->text(), "Default");
  std::vector<std::string> identifiers;
  // Reads the reuse identifiers through cell(), so each of the nine rows is scrolled into view
  // before it is read.
  for (std::size_t row = 0; row < 9; ++row) identifiers.push_back(cell({1, row})->reuseIdentifier());
  EXPECT_EQ(identifiers, (std::vector<std::string>{"OPTIONSWITCHCELL", "PAGEMARGINS-CELL", "FONTSIZE-CELL",
                                                   "LINEHEIGHT-CELL", "OPTIONFONTCELL", "OPTIONFONTCELL", "OPTIONFONTCELL",
                                                   "OPTIONSWITCHCELL", "OPTIONFONTCELL"}));
  EXPECT_EQ(cell({1, 6})->textLabel()->text(), "Monospace Font");
  // The preset "Tisa Mobi Pro" is not installed: the family the pages fall back to is shown.
  EXPECT_EQ(cell({1, 5})->detailTextLabel()->text(), ui::Font::genericFamilyName("serif"));
  // Row 8 is the hyphenation row; with the program defaults and LANGUAGE set to en it names the
  // language in English.
  EXPECT_EQ(detailOf({1, 8}), "English");
  // The line height row's label may shrink to half its size before it gets truncated.
  EXPECT_DOUBLE_EQ(cell({1, 3})->textLabel()->minimumScaleFactor(), 0.5);

  // Turning extra formatting off leaves only its switch; on again brings the nine rows back.
  accessory<ui::Switch>({1, 0})->simulateTap();
  // The switch writes at once, and the table drops the eight dependent rows in the same tap.
  EXPECT_FALSE(defaults().boolForKey("extraFormattingEnabled"));
  EXPECT_EQ(table->numberOfRowsInSection(1), 1u);
  accessory<ui::Switch>({1, 0})->simulateTap();
  EXPECT_EQ(table->numberOfRowsInSection(1), 9u);

  // An EPUB book has no encoding to choose.
  openBook(testing_support::sharedFixture("childrens-literature.epub"));
  show();
  // With no encoding section, asking for the controller of the old encoding row gives nothing.
  EXPECT_EQ(options->tableView()->numberOfSections(), 2u);
  EXPECT_FALSE(options->viewControllerForRowAtIndexPath({2, 0}));
}

// A table of cases, each with values seeded before the screen is built, one tap, the key and value
// expected in the defaults, and an optional check of the controls afterwards. The brightness
// slider is tested separately because it does not write a preference.
TEST_F(ReadingOptionsTest, EveryRowWritesItsPreference) {
  // before is written before show(), so the controls are built from it. A null check means the
  // stored value is all the case checks.
  struct Case {
    const char* name;
    base::Dictionary before;
    std::function<void(ReadingOptionsTest&)> act;
    const char* key;
    Value stored;
    // What the rows show afterwards.
    std::function<void(ReadingOptionsTest&)> check;
  } const cases[] = {
      {"appearance Dark", {}, [](auto& t) { t.template accessory<ui::SegmentedControl>({0, 1})->simulateTapOnSegment(2); },
       "userInterfaceStyle", Value(2), nullptr},
      {"extra formatting off", {}, [](auto& t) { t.template accessory<ui::Switch>({1, 0})->simulateTap(); },
       "extraFormattingEnabled", Value(false), nullptr},
      {"margins Lg", {}, [](auto& t) { t.template accessory<ui::SegmentedControl>({1, 1})->simulateTapOnSegment(4); },
       "pageMargins", Value(4),
       [](auto& t) { EXPECT_EQ(t.template accessory<ui::SegmentedControl>({1, 1})->selectedSegmentIndex(), 4); }},
      {"Custom size", {}, [](auto& t) { t.fontSizeControl(0)->simulateTapOnSegment(1); }, "fontSizeFollowsSystem",
       Value(false), [](auto& t) { EXPECT_FALSE(t.fontSizeControl(1)->isHidden()); }},
      {"System size", {{"fontSizeFollowsSystem", false}}, [](auto& t) { t.fontSizeControl(0)->simulateTapOnSegment(0); },
       "fontSizeFollowsSystem", Value(true), [](auto& t) { EXPECT_TRUE(t.fontSizeControl(1)->isHidden()); }},
      {"smaller at 10", {{"fontSizeFollowsSystem", false}, {"fontSize", 10.0}},
       [](auto& t) { t.fontSizeControl(1)->simulateTapOnSegment(0); }, "fontSize", Value(9),
       [](auto& t) {
         EXPECT_FALSE(t.fontSizeControl(1)->isEnabledForSegmentAtIndex(0));
         EXPECT_TRUE(t.fontSizeControl(1)->isEnabledForSegmentAtIndex(1));
       }},
      {"larger at 95", {{"fontSizeFollowsSystem", false}, {"fontSize", 95.0}},
       [](auto& t) { t.fontSizeControl(1)->simulateTapOnSegment(1); }, "fontSize", Value(96),
       [](auto& t) { EXPECT_FALSE(t.fontSizeControl(1)->isEnabledForSegmentAtIndex(1)); }},
      {"taller at 1.5", {}, [](auto& t) { t.template accessory<ui::SegmentedControl>({1, 3})->simulateTapOnSegment(1); },
       "lineHeight", Value(static_cast<double>(1.6f)), nullptr},
      {"taller at 2.95", {{"lineHeight", 2.95}},
       [](auto& t) { t.template accessory<ui::SegmentedControl>({1, 3})->simulateTapOnSegment(1); }, "lineHeight", Value(3.0),
       [](auto& t) { EXPECT_FALSE(t.template accessory<ui::SegmentedControl>({1, 3})->isEnabledForSegmentAtIndex(1)); }},
      {"shorter at 1.05", {{"lineHeight", 1.05}},
       [](auto& t) { t.template accessory<ui::SegmentedControl>({1, 3})->simulateTapOnSegment(0); }, "lineHeight", Value(1.0),
       [](auto& t) { EXPECT_FALSE(t.template accessory<ui::SegmentedControl>({1, 3})->isEnabledForSegmentAtIndex(0)); }},
      {"justified", {}, [](auto& t) { t.template accessory<ui::Switch>({1, 7})->simulateTap(); }, "textJustifyEnabled",
       Value(true), [](auto& t) { EXPECT_TRUE(t.template accessory<ui::Switch>({1, 7})->isOn()); }},
  };
  // After each case the defaults go back to the presets, so the next case is not affected by the
  // previous one's tap.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, "smaller at 10" switches off the system font size and sets 10, so the step
    // control is visible and its smaller segment tapped stores 9.
    for (const auto& [key, value] : c.before) defaults().setObject(value, key);
    show();
    // Created after show(), so only the tap's announcements are counted; the vector must hold
    // exactly the case's key.
    Announcements announced;
    c.act(*this);
    EXPECT_EQ(defaults().objectForKey(c.key), c.stored);
    EXPECT_EQ(announced.keys, (std::vector<std::string>{c.key}));
    if (c.check) c.check(*this);
    // Registers the program defaults again, then writes each preset over the value the case
    // stored.
    CHMPreferences::setupAppDefaults(defaults());
    for (const auto& [key, value] : CHMPreferences::presetDefaults()) defaults().setObject(value, key);
  }

  // The brightness is the screen's, not a preference.
  show();
  // A static cast is enough because row 0 of section 0 is the brightness cell.
  auto slider = std::static_pointer_cast<CHMBrightnessCell>(cell({0, 0}))->slider();
  // The slider starts from the screen's brightness, which reads 1 here, and a value-changed event
  // sets the screen's brightness to the slider's value.
  EXPECT_EQ(slider->value(), 1);
  slider->setValue(0.25);
  slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_EQ(ui::Screen::mainScreen()->brightness(), 0.25);
}

// The changed values include keys this screen has no row for, so the reset is checked across the
// whole preset set, not only the visible rows.
TEST_F(ReadingOptionsTest, ResetRestoresThePresetsButKeepsTheSyncIdentityAndTheMargins) {
  const base::Dictionary changed = {{"pageMargins", 4}, {"userInterfaceStyle", 2}, {"fontSize", 20.0}, {"fontSizeFollowsSystem", false},
                                    {"bodyFont", "DejaVu Serif"}, {"fileServerPort", "9000"},
                                    {"ensembleIdentifier", "0F1E2D3C-restored"}, {"textJustifyEnabled", true}};
  for (const auto& [key, value] : changed) defaults().setObject(value, key);
  show();
  // The Defaults button does not reset anything itself; it only presents a confirmation alert,
  // held by the controller as resetAlert().
  options->navigationItem()->rightBarButtonItem()->simulateTap();
  auto alert = options->resetAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(navigation->presentedViewController(), alert->alertController());
  EXPECT_EQ(alert->alertController()->title(), "Reset All Options");
  EXPECT_EQ(alert->alertController()->message(), "All options will be restored to app defaults.");

  // Started after the alert is up, so it covers both the cancel and the reset that follows.
  Announcements announced;
  alert->alertController()->simulateTapActionWithTitle("Cancel");
  advance(1);
  // Cancel writes and announces nothing, and a changed value such as bodyFont is still there.
  EXPECT_TRUE(announced.keys.empty());
  EXPECT_EQ(defaults().stringForKey("bodyFont"), "DejaVu Serif");

  // The cancelled alert is gone, so reset() is called to present a new one before Reset is tapped.
  options->reset();
  options->resetAlert()->alertController()->simulateTapActionWithTitle("Reset");
  advance(1);
  // One announcement for each preset key except ensembleIdentifier, which the reset leaves alone.
  EXPECT_EQ(announced.keys.size(), CHMPreferences::presetDefaults().size() - 1);
  for (const auto& [key, preset] : CHMPreferences::presetDefaults()) {
    if (key == "ensembleIdentifier") continue;
    EXPECT_EQ(defaults().objectForKey(key), preset) << key;
  }
  EXPECT_EQ(defaults().stringForKey("ensembleIdentifier"), "0F1E2D3C-restored");
  // The margins the test wrote survive the reset, and the segmented control below still shows
  // segment 4.
  EXPECT_EQ(defaults().integerForKey("pageMargins"), 4);
  // The rows show the restored values: the appearance is "Automatic" again, the size follows the system.
  EXPECT_EQ(accessory<ui::SegmentedControl>({0, 1})->selectedSegmentIndex(), 0);
  EXPECT_EQ(fontSizeControl(0)->selectedSegmentIndex(), 0);
  EXPECT_TRUE(fontSizeControl(1)->isHidden());
  EXPECT_EQ(accessory<ui::SegmentedControl>({1, 1})->selectedSegmentIndex(), 4);
}

// A font written under the family name "My Hand" is registered and named as a user family, so the
// body font list puts it first. Picking a row writes bodyFont at once, with no confirm step.
TEST_F(ReadingOptionsTest, AFontListOffersTheUsersFamiliesFirstAndStoresTheChoiceAtOnce) {
  testing_support::TempDir fonts;
  testing_support::writeFontVariant(testing_support::dejaVuFont("DejaVuSerif.ttf"), fonts.path() / "hand.ttf",
                                    {.family = "My Hand"});
  ASSERT_TRUE(ui::Font::registerFontFiles({fonts.path() / "hand.ttf"}));
  setCHMUserFontFamilyNames({"My Hand"});
  show();
  auto list = open<CHMOptionListViewController>({1, 5});
  ASSERT_TRUE(list);
  EXPECT_EQ(list->navigationItem()->title(), "Select Body Font");
  // Body font row 5 opens a font list with sub-options, unlike the hyphenation list.
  EXPECT_TRUE(list->isFontList());
  EXPECT_TRUE(list->optionsContainsSubOptions());
  auto table = list->tableView();
  ASSERT_EQ(table->numberOfSections(), 2u);
  EXPECT_EQ(table->headerTitleForSection(0), "Recommended");
  EXPECT_EQ(table->headerTitleForSection(1), "Or You'll Like");
  EXPECT_TRUE(table->footerTitleForSection(0)->starts_with("Tips: Tomelet supports custom fonts."));
  EXPECT_EQ(list->valueAtIndexPath({0, 0}), "My Hand");
  // Only installed families are offered: the preset "Tisa Mobi Pro" is not, and is checked as the
  // family the pages fall back to.
  const std::set<std::string> installed = ui::Font::familyNames();
  // Every row in both sections is checked against the installed family names, so a preset that is
  // not installed cannot slip in.
  for (std::size_t section = 0; section < 2; ++section)
    for (std::size_t row = 0; row < table->numberOfRowsInSection(section); ++row)
      EXPECT_TRUE(installed.contains(list->valueAtIndexPath({section, row}))) << list->valueAtIndexPath({section, row});
  ASSERT_TRUE(list->indexPathForCheckmark());
  // The stored preset is not installed, so the checkmark sits on the generic serif family, which
  // is the one the pages use.
  EXPECT_EQ(list->valueAtIndexPath(*list->indexPathForCheckmark()), ui::Font::genericFamilyName("serif"));
  const std::size_t others = table->numberOfRowsInSection(1);
  // At least two rows are needed, so the last one lies away from the first and the scrolling check
  // below means something.
  ASSERT_GT(others, 1u);

  // A family far down: stored at once, checked, and the list opened again scrolls to it.
  const IndexPath last{1, others - 1};
  const std::string family = list->valueAtIndexPath(last);
  // Scrolled to the bottom first so the cell exists when it is tapped and read back.
  table->scrollToRowAtIndexPath(last, ui::TableViewScrollPosition::Bottom, false);
  runTurn();
  table->simulateTapRowAtIndexPath(last);
  EXPECT_EQ(defaults().stringForKey("bodyFont"), family);
  EXPECT_EQ(list->indexPathForCheckmark(), last);
  EXPECT_EQ(table->cellForRowAtIndexPath(last)->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
  EXPECT_EQ(table->cellForRowAtIndexPath(last)->textLabel()->text(), family);
  // Back on the options screen, the body font row's detail now names the picked family.
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(detailOf({1, 5}), family);

  auto again = open<CHMOptionListViewController>({1, 5});
  EXPECT_EQ(again->indexPathForCheckmark(), last);
  auto againTable = again->tableView();
  EXPECT_EQ(againTable->cellForRowAtIndexPath(last)->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
  // Holds when the row's middle is no more than 1 point below the visible middle: a row below the
  // centre fails, a centred one passes. The offset check after it shows the reopened list really
  // scrolled.
  EXPECT_NEAR(againTable->rectForRowAtIndexPath(last).midY(),
              std::min(againTable->contentOffset().y + againTable->bounds().height() / 2,
                       againTable->rectForRowAtIndexPath(last).midY()),
              1);
  EXPECT_GT(againTable->contentOffset().y, 0);

  // Monospace: families whose glyphs are all as wide.
  const auto& mono = options->monospaceFonts();
  EXPECT_NE(std::find(mono.begin(), mono.end(), "DejaVu Sans Mono"), mono.end());
  EXPECT_EQ(std::find(mono.begin(), mono.end(), "DejaVu Sans"), mono.end());
  // The first group offered for the code font is exactly the monospace families.
  EXPECT_EQ(options->codeFonts().front().names, mono);
}

// A family counts as monospace if any one of its faces is, even when its regular face is
// proportional.
TEST_F(ReadingOptionsTest, AFamilyIsMonospaceWhenAnyOfItsFacesIs) {
  // The family's regular face is proportional; only its bold face has glyphs all of one width.
  testing_support::TempDir fonts;
  using testing_support::dejaVuFont;
  testing_support::writeFontVariant(dejaVuFont("DejaVuSans.ttf"), fonts.path() / "regular.ttf",
                                    {.family = "Tomelet Mixed Widths"});
  testing_support::writeFontVariant(dejaVuFont("DejaVuSansMono.ttf"), fonts.path() / "bold.ttf",
                                    {.family = "Tomelet Mixed Widths", .style = "Bold", .weightClass = 700});
  ASSERT_TRUE(ui::Font::registerFontFiles({fonts.path() / "regular.ttf", fonts.path() / "bold.ttf"}));
  // The bold face is written from DejaVu Sans Mono under the same family, and this assert makes
  // sure both faces were registered as one family before the screen looks at it.
  ASSERT_EQ(ui::Font::fontNamesForFamilyName("Tomelet Mixed Widths"),
            (std::vector<std::string>{"TomeletMixedWidths-Bold", "TomeletMixedWidths-Regular"}));

  show();
  const auto& mono = options->monospaceFonts();
  EXPECT_NE(std::find(mono.begin(), mono.end(), "Tomelet Mixed Widths"), mono.end());
  EXPECT_EQ(std::find(mono.begin(), mono.end(), "DejaVu Sans"), mono.end());
}

// Each case stores a family name under a font key and checks two things on both the options row
// and the list opened from it: the name shown and the family its label is drawn in. Rows 4, 5 and
// 6 are the heading, body and monospace rows.
TEST_F(ReadingOptionsTest, AFamilyIsShownAsTheOneThePagesAreDrawnInAndInAFaceThatDrawsItsName) {
  testing_support::TempDir fonts;
  testing_support::writeFontVariant(testing_support::dejaVuFont("DejaVuSans.ttf"), fonts.path() / "symbols.ttf",
                                    {.family = "Tomelet Dingbats", .symbolEncoded = true});
  ASSERT_TRUE(ui::Font::registerFontFiles({fonts.path() / "symbols.ttf"}));
  const std::string serif = ui::Font::genericFamilyName("serif"), mono = ui::Font::genericFamilyName("monospace");
  ASSERT_FALSE(serif.empty());
  ASSERT_FALSE(mono.empty());
  struct Case {
    const char* key;
    std::size_t row;
    const char* stored;
    std::string shown, drawnIn;
  };
  // The font a label falls back to when the chosen family's own glyphs cannot draw its name.
  const std::string interface = ui::Font::systemFontOfSize(15)->familyName();
  const Case cases[] = {
      {"bodyFont", 5, "Tisa Mobi Pro", serif, serif},  // the preset, not installed
      {"headingFont", 4, "Tisa Mobi Pro", serif, serif},
      {"codeFont", 6, "No Such Mono", mono, mono},
      {"bodyFont", 5, "dejavu  sans mono", "DejaVu Sans Mono", "DejaVu Sans Mono"},  // spelled as installed
      {"headingFont", 4, "Tomelet Dingbats", "Tomelet Dingbats", interface},  // its glyphs are symbols
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.stored);
    defaults().setObject(c.stored, c.key);
    show();
    auto row = cell({1, c.row});
    EXPECT_EQ(row->detailTextLabel()->text(), c.shown);
    EXPECT_EQ(row->detailTextLabel()->font()->familyName(), c.drawnIn);

    // The list must check the same value the row shows, drawn in the same family.
    auto list = open<CHMOptionListViewController>({1, c.row});
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->indexPathForCheckmark());
    const IndexPath checked = *list->indexPathForCheckmark();
    EXPECT_EQ(list->valueAtIndexPath(checked), c.shown);
    EXPECT_EQ(list->tableView()->cellForRowAtIndexPath(checked)->textLabel()->font()->familyName(), c.drawnIn);
  }
}

// An empty string stored for hyphenationForLanguage means no hyphenation, shown as Disabled.
TEST_F(ReadingOptionsTest, TheHyphenationListOffersTheInstalledLanguagesAndDisablingIt) {
  defaults().setObject("", "hyphenationForLanguage");
  show();
  EXPECT_EQ(detailOf({1, 8}), "Disabled");
  auto list = open<CHMOptionListViewController>({1, 8});
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isHyphenationList());
  EXPECT_EQ(list->navigationItem()->title(), "Hyphenation");
  auto table = list->tableView();
  EXPECT_EQ(table->headerTitleForSection(1), "Hyphenation for Language");
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Disable Hyphenation");
  EXPECT_EQ(list->indexPathForCheckmark(), (IndexPath{0, 0}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
  // Two-letter languages with a dictionary, by name: "haw" has one but is no two-letter language.
  ASSERT_EQ(table->numberOfRowsInSection(1), 2u);
  // Sorted by name. de and de_CH give a single German row, and picking English stores "en" even
  // though its dictionary file is en_US.
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->textLabel()->text(), "English");
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->textLabel()->text(), "German");

  table->simulateTapRowAtIndexPath({1, 0});
  EXPECT_EQ(defaults().stringForKey("hyphenationForLanguage"), "en");
  // The checkmark moves: the disable row loses it as soon as a language is picked.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->accessoryType(), ui::TableViewCellAccessoryType::None);
  // Unlike a push-and-pop picker, the list stays on screen after a choice.
  EXPECT_EQ(navigation->topViewController(), list);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(detailOf({1, 8}), "English");

  // Row 0 of section 0 writes back the empty string, so the options row reads Disabled again.
  open<CHMOptionListViewController>({1, 8})->tableView()->simulateTapRowAtIndexPath({0, 0});
  EXPECT_EQ(defaults().stringForKey("hyphenationForLanguage"), "");
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(detailOf({1, 8}), "Disabled");

  // The encoding row opens the encoding list; back from it, the row names the book's encoding.
  auto encodings = open<CHMEncodingListViewController>({2, 0});
  ASSERT_TRUE(encodings);
  // Sets the encoding on the current document while the encoding list is still on screen; the row
  // reads it again once the list is popped.
  CHMDocument::currentDocument()->setUserTextEncoding(base::kWindowsCP1251StringEncoding);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(detailOf({2, 0}), "Cyrillic (Windows)");
}

// The same options stack is presented as a popover in a wide and a narrow window. Only the narrow
// one shows a Close button on the left, and tapping it dismisses the stack.
TEST_F(ReadingOptionsTest, AClosebuttonShowsOnlyWhenThePopoverHasNoArrow) {
  struct Case {
    ui::Size window;
    bool close;
  } const cases[] = {{{1024, 768}, false}, {{400, 700}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.width);
    auto root = ui::ViewController::init();
    auto shown = showInWindow(root, c.window);
    auto anchor = ui::BarButtonItem::initWithTitle("Aa", ui::BarButtonItemStyle::Plain);
    // The anchor sits near the window's lower left corner, 40 points above the bottom edge, in the
    // root view.
    auto anchorView = ui::View::initWithFrame(ui::Rect::make(20, c.window.height - 40, 44, 30));
    root->view()->addSubview(anchorView);
    anchor->setView(anchorView);
    options = CHMReadingOptionsController::init();
    navigation = ui::NavigationController::initWithRootViewController(options);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    navigation->popoverPresentationController()->setBarButtonItem(anchor);
    root->present(navigation, false);
    advance(1);
    // The controller decides on the close button once it has been presented, so it is read after
    // advance.
    auto close = options->navigationItem()->leftBarButtonItem();
    EXPECT_EQ(close != nullptr, c.close);
    if (close) {
      close->simulateTap();
      advance(1);
      EXPECT_FALSE(root->presentedViewController());
    }
  }
}

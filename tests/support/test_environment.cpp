/*
 * Sets up and restores the program's process-wide state around a single test. The `home` member is
 * constructed before the constructor body runs, so the library's Documents folder is created
 * inside the temporary home. The constructor resets the user defaults and the shared data center,
 * then installs the chosen engine factory and body font size. The destructor resets every setting
 * in the list, including ones the constructor never touched, and then puts back the configuration
 * saved on first use.
 */
#include "tests/support/test_environment.h"

#include <filesystem>

#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/hyphenation.h"
#include "platform/base/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/mail_compose.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/screen.h"

namespace testing_support {

namespace {

// The configuration as the process had it before the first environment, put back after each.
WPJFMConfiguration& configurationBeforeTests() {
  // The function-local static copy is taken once, on the first call, and never refreshed
  // afterwards.
  static WPJFMConfiguration saved = WPJFMConfiguration::sharedConfiguration();
  return saved;
}

}  // namespace

TestEnvironment::TestEnvironment(Options options) {
  // This call comes first, so the snapshot is taken before this environment changes anything.
  configurationBeforeTests();
  base::UserDefaults::resetStandardUserDefaultsForTesting();
  WPJFMDataCenter::resetSharedCenterForTesting();
  if (options.library) {
    WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
    std::filesystem::create_directories(home.documents());
  }
  web::WebView::setDefaultEngineFactory(std::move(options.webEngine));
  ui::Font::setPreferredBodyFontSizeForTesting(options.bodyFontSize);
}

TestEnvironment::~TestEnvironment() {
  // Tests change these settings directly, so they are reset even though the constructor did not
  // set them.
  ui::Application::sharedApplication()->setURLOpener(nullptr);
  ui::PrintInteractionController::setPrintingAvailable(true);
  ui::MailComposeViewController::setCanSendMailProbe(nullptr);
  ui::Screen::mainScreen()->setBrightness(1);
  ui::Font::setPreferredBodyFontSizeForTesting(std::nullopt);
  web::WebView::setDefaultEngineFactory(nullptr);
  base::setHyphenationDictionaryFolderForTesting(std::nullopt);
  WPJFMDataCenter::resetSharedCenterForTesting();
  base::UserDefaults::resetStandardUserDefaultsForTesting();
  // This runs before `home` is destroyed, so each reset here happens while `TOMELET_HOME` still
  // points at the test's own home.
  WPJFMConfiguration::sharedConfiguration() = configurationBeforeTests();
}

}  // namespace testing_support

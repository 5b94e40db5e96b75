#pragma once
// The process-wide state the program keeps (the user defaults, the File library's configuration and
// shared data center, the web views' engine, the preferred text size, the desktop's URL opener,
// printing and mail, the screen's brightness, the hyphenation dictionaries), set up for one test on a home of its own and put back when it ends, so
// tests hold in any order within one process. Declare it before the objects the test makes, so they
// go first.
#include <functional>
#include <optional>
#include <utility>

#include "platform/web/web_view.h"
#include "tests/support/temp_home.h"

namespace testing_support {

class TestEnvironment {
 public:
  struct Options {
    // The library's store: the shared data center on the program's model ("Tomelet"), opened on
    // first use in the home's Documents folder.
    bool library = false;
    // The engine of the web views the code under test makes (a scripted one, or
    // realWebEngine() from tests/support/hosted_web_view.h); none keeps the platform's default.
    web::WebEngineFactory webEngine;
    // The text size the desktop prefers for body text; none keeps the platform's own.
    std::optional<double> bodyFontSize;

    Options& withLibrary() {
      library = true;
      return *this;
    }
    Options& withWebEngine(web::WebEngineFactory factory) {
      webEngine = std::move(factory);
      return *this;
    }
    Options& withBodyFontSize(double size) {
      bodyFontSize = size;
      return *this;
    }
  };

  TestEnvironment() : TestEnvironment(Options()) {}
  explicit TestEnvironment(Options options);
  virtual ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  TempHome home;
};

using EnvironmentOptions = TestEnvironment::Options;

}  // namespace testing_support

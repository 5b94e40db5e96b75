#pragma once
// The environment of the reader's tests: beside what every test's environment sets up, what the
// reader keeps process-wide (its record classes in the store, its registered defaults, the current
// document, the user's font families).
#include <utility>

#include "engine/chm_document.h"
#include "reader/chm_records.h"
#include "reader/chm_user_font_family_names.h"
#include "reader/preferences.h"
#include "tests/support/test_environment.h"

namespace reader_testing {

class ReaderEnvironment : public testing_support::TestEnvironment {
 public:
  // Whether the program's defaults are registered, as its start does, or the defaults start empty.
  enum class Defaults { Program, Empty };

  explicit ReaderEnvironment(Options options = Options(), Defaults defaults = Defaults::Program)
      : TestEnvironment(std::move(options)) {
    CHMRegisterRecordClasses();
    if (defaults == Defaults::Program) CHMPreferences::setupAppDefaults();
    CHMDocument::setCurrentDocument(nullptr);
  }
  ~ReaderEnvironment() override {
    CHMDocument::setCurrentDocument(nullptr);
    setCHMUserFontFamilyNames({});
  }
};

}  // namespace reader_testing

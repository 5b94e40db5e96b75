/*
 * Formats dates for display with one ICU date-time formatter per thread. The formatter is built on
 * first use in the user's first preferred language and reused by every later call on that thread.
 */
#include "toolkit/foundation/date_extensions.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <memory>

#include "platform/base/locale.h"

icu::DateFormat& wpj_cachedFormatter() {
  thread_local std::unique_ptr<icu::DateFormat> formatter;
  if (!formatter) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(base::preferredLanguages().front(), status);
    // A language tag ICU cannot parse falls back to the process default locale.
    if (U_FAILURE(status)) locale = icu::Locale::getDefault();
    formatter.reset(icu::DateFormat::createDateTimeInstance(
        static_cast<icu::DateFormat::EStyle>(icu::DateFormat::kShort | icu::DateFormat::kRelative),
        icu::DateFormat::kShort, locale));
    // If the relative short style cannot be built, the locale's plain default formatter stands in.
    if (!formatter) formatter.reset(icu::DateFormat::createInstance());
    // The text stands alone at the start of a label: "Today", not "today".
    UErrorCode contextStatus = U_ZERO_ERROR;
    if (formatter) formatter->setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, contextStatus);
  }
  return *formatter;
}

std::string wpj_stringFromDate(base::Date date) {
  // ICU's UDate counts milliseconds as a double, so the time point is first reduced to whole
  // milliseconds.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  icu::UnicodeString text;
  wpj_cachedFormatter().format(static_cast<UDate>(ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

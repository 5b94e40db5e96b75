/*
 * Builds ICU collators for the user's first preferred language and compares texts with one
 * collator kept per thread. When the tag does not parse, or no collator can be made for it, the
 * root locale is used instead. makeLocalizedCollator turns numeric ordering on. The comparison
 * function turns it off again and ignores case. It falls back to comparing lower-cased bytes when
 * ICU fails.
 */
#include "platform/base/collation.h"

#include "platform/base/locale.h"
#include "platform/base/strings.h"

namespace base {

icu::Locale collationLocale() {
  UErrorCode status = U_ZERO_ERROR;
  // preferredLanguages adds "en" when nothing else is set, so front() always has an element.
  icu::Locale locale = icu::Locale::forLanguageTag(preferredLanguages().front(), status);
  if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
  return locale;
}

std::unique_ptr<icu::Collator> makeLocalizedCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(collationLocale(), status));
  if (U_FAILURE(status) || !collator) {
    // ICU calls do nothing when handed a failure status, so it is reset before the root-locale
    // retry.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
  }
  if (collator) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  return collator;
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  // One per thread: a collator must not be used by two threads at once.
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    std::unique_ptr<icu::Collator> c = makeLocalizedCollator();
    if (c) {
      UErrorCode status = U_ZERO_ERROR;
      // Numeric ordering is turned off again, so "a10" sorts before "a9" because '1' comes before
      // '9'.
      c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
      // At secondary strength, letters and accents differ but case alone does not.
      c->setStrength(icu::Collator::SECONDARY);
    }
    return c;
  }();
  if (!collator) return lowercased(a).compare(lowercased(b));
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return lowercased(a).compare(lowercased(b));
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace base

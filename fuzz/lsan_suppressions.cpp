#include "tests/support/leak_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return TOMELET_LEAK_SUPPRESSIONS; }

// libxml2 and libepub keep no frame pointers, so the fast unwinder stops inside them and a leak
// could not be told to be libepub's own; unwind fully where memory is allocated.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

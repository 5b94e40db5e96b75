// libepub loses its own parse state on some malformed navigation files; those leaks are libepub's,
// not findings of the engine.
extern "C" const char* __lsan_default_suppressions() { return "leak:_opf_*\nleak:epub_*\nleak:libepub.so*\n"; }

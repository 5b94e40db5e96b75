#pragma once
// Leaks that LeakSanitizer reports in the libraries' own state, not in what this program owns.
//
// fontconfig keeps what it parsed and registered for the life of the process and loses track of some
// of it; under the sanitizers that would be reported at exit of every program using fonts.
//
// libepub loses parts of what its parser builds from some malformed books (a navigation point still
// pending when its map ends, a label it failed to finish, a manifest or spine given twice). Those are
// matched by the frames of libepub's parser and list code only, never by its interface functions or
// the library as a whole, so a string or buffer libepub hands over and this program forgets to free
// is still reported.
#define TOMELET_LEAK_SUPPRESSIONS \
  "leak:libfontconfig.so\n"       \
  "leak:_opf_init_\n"             \
  "leak:_opf_parse_\n"            \
  "leak:_ocf_parse\n"             \
  "leak:NewList\n"

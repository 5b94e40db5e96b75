#pragma once
// Opening books in the real program with real clicks, read from its probe's timeline: from the press
// on a library row to the first frame painted with the loading placeholder, and to the first frame
// painted with the book's page loaded.
#include <filesystem>

namespace reading_open {

struct ProgramOpens {
  double cold = -1;         // ms: the first book the program opens, its verdict kept
  double placeholder = -1;  // median over the warm opens, ms
  double warm = -1;         // median, ms: books with kept verdicts
  double newBook = -1;      // median, ms: putty.chm without a kept verdict, vetted as it opens
  double largeNewBook = -1;  // ms: a generated book of 50 MB without a kept verdict
  double largeMegabytes = 0;
};

// Negative figures: that open did not finish. `work` holds the generated book.
ProgramOpens measureProgramOpens(const std::filesystem::path& work);

}  // namespace reading_open

#pragma once
// Asks an open book everything a reader would: used by the fuzz target and by the tests that replay
// its findings. Reads every object the container lists.
#include <filesystem>

// Opens the file as a book and reads everything; false when it does not open.
bool exerciseBook(const std::filesystem::path& file);

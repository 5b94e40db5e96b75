#pragma once
// Checks a store file that is about to replace the one in use (a restored copy) without changing it.
#include <filesystem>
#include <string>

#include "platform/store/model.h"

namespace store {

// Whether the file at `path` is a sound store of `model`: a regular file that SQLite opens read-only,
// that passes SQLite's quick integrity check (its write-ahead log included), and that holds the
// store's metadata naming this model and a table for every entity hierarchy of the model. False with
// the reason in `problem` otherwise. Nothing is written to the file.
bool checkStoreFile(const Model& model, const std::filesystem::path& path, std::string* problem = nullptr);

}  // namespace store

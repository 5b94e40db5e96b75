#pragma once
#include <filesystem>
#include <fstream>

#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "tests/support/test_environment.h"

// A fresh home with an empty Documents folder and the shared data center opened on it.
struct LibraryHome : testing_support::TestEnvironment {
  LibraryHome() : TestEnvironment(testing_support::EnvironmentOptions().withLibrary()) {}
  std::filesystem::path put(const std::filesystem::path& path, const std::string& content = "data") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
    return path;
  }
  std::shared_ptr<store::Context> context() const { return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(); }
};

// A new, unsaved collection in the main context.
inline std::shared_ptr<WPJFMCollection> addCollection(LibraryHome& lib, const std::string& name, int order) {
  auto collection = std::dynamic_pointer_cast<WPJFMCollection>(lib.context()->insertNewObjectForEntityForName("WPJFMCollection"));
  collection->setName(name);
  collection->setOrder(order);
  return collection;
}

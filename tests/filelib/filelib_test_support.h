#pragma once
#include <filesystem>
#include <fstream>

#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/user_defaults.h"
#include "tests/support/temp_home.h"

// A fresh home with an empty Documents folder and the shared data center opened on it.
struct LibraryHome {
  LibraryHome() {
    base::UserDefaults::resetStandardUserDefaultsForTesting();
    WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
    WPJFMDataCenter::resetSharedCenterForTesting();
    std::filesystem::create_directories(home.documents());
  }
  ~LibraryHome() {
    WPJFMDataCenter::resetSharedCenterForTesting();
    base::UserDefaults::resetStandardUserDefaultsForTesting();
  }
  std::filesystem::path put(const std::filesystem::path& path, const std::string& content = "data") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
    return path;
  }
  std::shared_ptr<store::Context> context() const { return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(); }

  testing_support::TempHome home;
};

// A new, unsaved collection in the main context.
inline std::shared_ptr<WPJFMCollection> addCollection(LibraryHome& lib, const std::string& name, int order) {
  auto collection = std::dynamic_pointer_cast<WPJFMCollection>(lib.context()->insertNewObjectForEntityForName("WPJFMCollection"));
  collection->setName(name);
  collection->setOrder(order);
  return collection;
}

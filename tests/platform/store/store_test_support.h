#pragma once
#include <memory>

#include "platform/store/context.h"
#include "tests/support/temp_home.h"

namespace store_testing {

// The program's own model, read from the resource bundle.
std::shared_ptr<const store::Model> tomeletModel();

// A store file in a fresh folder, with one context on it.
struct StoreFixture {
  StoreFixture();
  std::filesystem::path path() const { return dir.path() / "test.sqlite"; }
  std::shared_ptr<store::Store> reopen();

  testing_support::TempDir dir;
  std::shared_ptr<store::Store> store;
  std::shared_ptr<store::Context> context;
};

store::ManagedObjectPtr makeFile(store::Context& context, const std::string& filename, const std::string& uid,
                                 const char* entity = "CHMFile");
store::ManagedObjectPtr makeAnnotation(store::Context& context, const store::ManagedObjectPtr& file, const std::string& pagePath,
                                       double date, int type = 0);
std::vector<std::string> stringsOf(const std::vector<store::ManagedObjectPtr>& objects, const std::string& key);

}  // namespace store_testing

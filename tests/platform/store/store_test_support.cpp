/*
 * Helpers for the store tests: one shared model, a fixture owning a temporary folder with one
 * store and one context, and builders for file and annotation records. tomeletModel loads the
 * model once into a function-local static and returns the same pointer to every caller. reopen
 * resets the context, then the store, before opening both again on the same path.
 */
#include "tests/platform/store/store_test_support.h"

#include <gtest/gtest.h>

namespace store_testing {

std::shared_ptr<const store::Model> tomeletModel() {
  static std::shared_ptr<const store::Model> model = store::Model::modelNamed("Tomelet");
  return model;
}

StoreFixture::StoreFixture() {
  base::Error error;
  // A failed open is reported, but the context is still created from whatever open returned.
  store = store::Store::open(tomeletModel(), path(), &error);
  EXPECT_TRUE(store) << error.localizedDescription();
  context = store::Context::create(tomeletModel(), store);
}

std::shared_ptr<store::Store> StoreFixture::reopen() {
  // Context reset first, then the store, before the file is opened again.
  context.reset();
  store.reset();
  store = store::Store::open(tomeletModel(), path());
  context = store::Context::create(tomeletModel(), store);
  return store;
}

store::ManagedObjectPtr makeFile(store::Context& context, const std::string& filename, const std::string& uid, const char* entity) {
  auto file = context.insertNewObjectForEntityForName(entity);
  file->setValueForKey("filename", filename);
  file->setValueForKey("uid", uid);
  file->setValueForKey("title", filename);
  return file;
}

store::ManagedObjectPtr makeAnnotation(store::Context& context, const store::ManagedObjectPtr& file, const std::string& pagePath,
                                       double date, int type) {
  auto annotation = context.insertNewObjectForEntityForName("CHMAnnotation");
  // The id joins path and date through std::to_string: "/p.html" with 0 gives "/p.html#0.000000".
  annotation->setValueForKey("id", pagePath + "#" + std::to_string(date));
  annotation->setValueForKey("pagePath", pagePath);
  annotation->setValueForKey("date", date);
  annotation->setValueForKey("type", type);
  annotation->setObjectForKey("file", file);
  return annotation;
}

std::vector<std::string> stringsOf(const std::vector<store::ManagedObjectPtr>& objects, const std::string& key) {
  std::vector<std::string> out;
  // A missing value shows as "<nil>", so the result keeps one entry for each object.
  for (const auto& o : objects) out.push_back(o->stringForKey(key).value_or("<nil>"));
  return out;
}

}  // namespace store_testing

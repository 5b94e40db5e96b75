/*
 * Checks Bundle lookups of a single resource and of all resources of a type, and that the main
 * bundle's resource path comes from the TOMELET_RESOURCES environment variable.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/bundle.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

TEST(Bundle, FindsResourcesByNameAndType) {
  testing_support::TempDir dir;
  fs::create_directories(dir.path() / "sub");
  // These names differ in extension case and in folder, so each one tests a single rule of the
  // lookup.
  for (const char* name : {"b.otf", "a.otf", "c.OTF", "style.css", "sub/inner.otf"}) std::ofstream(dir.path() / name) << "x";
  fs::create_directories(dir.path() / "folder.otf");
  base::Bundle bundle(dir.path());

  EXPECT_EQ(bundle.pathForResource("style", "css"), dir.path() / "style.css");
  EXPECT_EQ(bundle.pathForResource("inner", "otf", "sub"), dir.path() / "sub" / "inner.otf");
  EXPECT_FALSE(bundle.pathForResource("missing", "css"));
  // A folder whose name looks like a resource is not returned.
  EXPECT_FALSE(bundle.pathForResource("folder", "otf"));
  // The extension is compared as written; subfolders are not searched.
  EXPECT_EQ(bundle.pathsForResourcesOfType("otf"), (std::vector<fs::path>{dir.path() / "a.otf", dir.path() / "b.otf"}));
  // A missing subfolder gives an empty list rather than an error.
  EXPECT_TRUE(bundle.pathsForResourcesOfType("ttf", "missing-folder").empty());
}

TEST(Bundle, MainBundleIsTheBuildBundle) {
  // The tests run with TOMELET_RESOURCES pointing at the build's copy of resources/.
  EXPECT_EQ(base::Bundle::mainBundle().resourcePath(), fs::path(std::getenv("TOMELET_RESOURCES")));
}

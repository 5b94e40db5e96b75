/*
 * Checks the program's data model, the refusal of malformed JSON models, schema migration of an
 * existing store file, and behavior when no store can be opened. The migration test writes with a
 * version 1 model, reopens the same file with version 2 and then again with version 1, so the
 * order of the opens matters. The last test shows a context with no store still taking inserts,
 * while fetches return nothing and save fails.
 */
#include <gtest/gtest.h>

#include "platform/store/context.h"
#include "tests/platform/store/store_test_support.h"

using namespace store;
using store_testing::tomeletModel;

TEST(StoreModel, ProgramModelHasItsHierarchies) {
  auto model = tomeletModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name(), "Tomelet");
  const Entity* chmFile = model->entity("CHMFile");
  const Entity* annotation = model->entity("CHMAnnotation");
  ASSERT_TRUE(chmFile && annotation);
  // CHMFile's root entity is WPJFMFile, and annotations are a kind of the abstract
  // CHMManagedPagePosition.
  EXPECT_EQ(chmFile->root(), model->entity("WPJFMFile"));
  EXPECT_TRUE(annotation->isKindOf(model->entity("CHMManagedPagePosition")));
  EXPECT_TRUE(model->entity("CHMManagedPagePosition")->isAbstract());
  // Inherited members, and one shared table column for the "file" of highlights and bookmarks.
  EXPECT_TRUE(chmFile->attribute("filename"));
  EXPECT_EQ(chmFile->attribute("userTextEncoding")->defaultValue, base::Value(-1));
  // Highlights and bookmarks share one table column for 'file', and that relationship is the
  // inverse of the file's 'annotations'.
  EXPECT_EQ(annotation->relationship("file")->column, model->entity("CHMBookmark")->relationship("file")->column);
  EXPECT_EQ(chmFile->relationship("annotations")->inverse, annotation->relationship("file"));
  EXPECT_EQ(model->hierarchies().size(), 3u);
}

TEST(StoreModel, MalformedModelsAreRefused) {
  // Each text must be refused with a non-empty error; the reason is noted beside each case.
  const char* cases[] = {
      "not json",
      R"({"entities":[{"name":"A B"}]})",                                                       // not an identifier
      R"({"entities":[{"name":"A","attributes":[{"name":"x","type":"color"}]}]})",             // unknown type
      R"({"entities":[{"name":"A","attributes":[{"name":"Z_PK","type":"int64"}]}]})",          // reserved column
      R"({"entities":[{"name":"A","parent":"Missing"}]})",                                      // unknown parent
      R"({"entities":[{"name":"A","relationships":[{"name":"b","destination":"A"}]}]})",        // no inverse
      R"({"entities":[{"name":"A"},{"name":"B","parent":"A","attributes":[{"name":"x","type":"string"}]},
                      {"name":"C","parent":"A","attributes":[{"name":"x","type":"int64"}]}]})",  // one column, two types
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(Model::fromJSON(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(StoreMigration, OlderStoreGainsNewEntitiesAndAttributes) {
  testing_support::TempDir dir;
  auto path = dir.path() / "old.sqlite";
  auto v1 = Model::fromJSON(R"({"name":"M","version":1,"entities":[
      {"name":"Book","attributes":[{"name":"title","type":"string"}]}]})");
  auto v2 = Model::fromJSON(R"({"name":"M","version":2,"entities":[
      {"name":"Book","attributes":[{"name":"title","type":"string"},{"name":"rating","type":"int32","default":3}],
       "indexes":[["rating"]]},
      {"name":"Shelf","attributes":[{"name":"name","type":"string"}]}]})");
  ASSERT_TRUE(v1 && v2);
  std::string uuid;
  {
    // Scoped so this v1 store and its context are released at the end of the block, before v2
    // opens the file.
    auto store = Store::open(v1, path);
    ASSERT_TRUE(store);
    uuid = store->identifier();
    auto context = Context::create(v1, store);
    context->insertNewObjectForEntityForName("Book")->setValueForKey("title", "Old");
    ASSERT_TRUE(context->save());
  }
  auto store = Store::open(v2, path);
  ASSERT_TRUE(store);
  // The store keeps its identifier across the migration, and previousSchemaVersion reports the
  // version the file had before.
  EXPECT_EQ(store->identifier(), uuid);
  EXPECT_EQ(store->previousSchemaVersion(), 1);
  auto context = Context::create(v2, store);
  auto books = context->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("Book"));
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0]->stringForKey("title"), "Old");
  EXPECT_EQ(books[0]->integerForKey("rating"), 3);  // existing rows take the new attribute's default
  context->insertNewObjectForEntityForName("Shelf")->setValueForKey("name", "New");
  // Inserting and saving a Shelf shows that the new entity works on the migrated file.
  EXPECT_TRUE(context->save());
  // The previous model still opens the newer file and ignores what it does not know.
  auto again = Store::open(v1, path);
  ASSERT_TRUE(again);
  // The v1 model still finds the one Book.
  EXPECT_EQ(Context::create(v1, again)->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("Book")).size(), 1u);
}

TEST(StoreOpen, UnopenableStoreAnswersNothingAndRefusesToSave) {
  testing_support::TempDir dir;
  base::Error error;
  // The parent folder does not exist, so open fails and the error carries the store domain.
  auto store = Store::open(tomeletModel(), dir.path() / "missing-folder" / "x.sqlite", &error);
  EXPECT_FALSE(store);
  EXPECT_EQ(error.domain, kStoreErrorDomain);
  auto context = Context::create(tomeletModel(), nullptr);
  auto file = context->insertNewObjectForEntityForName("CHMFile");
  // With no store, a fetch returns nothing, not even the CHMFile just inserted, and the count
  // comes back empty rather than as zero.
  EXPECT_TRUE(context->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("CHMFile")).empty());
  EXPECT_FALSE(context->countForFetchRequest(FetchRequest::fetchRequestWithEntityName("CHMFile")));
  base::Error saveError;
  // Save fails with a description, and the insert stays pending.
  EXPECT_FALSE(context->save(&saveError));
  EXPECT_FALSE(saveError.localizedDescription().empty());
  EXPECT_TRUE(context->hasChanges());
}

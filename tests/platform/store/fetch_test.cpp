/*
 * Checks fetching against a small library built by the Library fixture. It covers how subentities
 * are counted, which objects come back, and that every predicate form gives the same count through
 * the store and when evaluated in memory, saved or not. It also covers which malformed predicates
 * and unknown keys throw, and how unsaved inserts, changes and deletes are merged into results,
 * including under a fetch limit. The last tests cover localized sorting and object URIs that must
 * resolve only in the store that issued them. Most tests build a fresh fixture and save it before
 * fetching, so the store's rows are read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/store/store_test_support.h"

using namespace store;
using namespace store_testing;

namespace {

// Builds a fetch request for an entity name, moving in an optional predicate and sort descriptors;
// callers set any other field, such as includesSubentities or fetchLimit, on the result
// afterwards.
FetchRequest request(const char* entity, std::optional<Predicate> predicate = std::nullopt,
                     std::vector<SortDescriptor> sort = {}) {
  FetchRequest r = FetchRequest::fetchRequestWithEntityName(entity);
  r.predicate = std::move(predicate);
  r.sortDescriptors = std::move(sort);
  return r;
}

// Two collections, three books (one plain document record) and highlights and a bookmark on two pages.
struct Library : StoreFixture {
  Library() {
    fiction = context->insertNewObjectForEntityForName("WPJFMCollection");
    fiction->setValueForKey("name", "Fiction");
    other = context->insertNewObjectForEntityForName("WPJFMCollection");
    // A name holding a single quote, a double quote and SQL text; the predicate cases expect
    // exactly one file to match it, so the fetch must compare it as plain text.
    other->setValueForKey("name", "O'Brien\"; DROP TABLE WPJFMFile; --");
    alpha = makeFile(*context, "alpha.chm", "UID-A");
    beta = makeFile(*context, "beta.epub", "UID-B");
    // notes is made with the entity WPJFMFile itself, so it is the one file outside CHMFile:
    // WPJFMFile fetches count 3 and CHMFile fetches count 2.
    notes = makeFile(*context, "notes.txt", "UID-N", "WPJFMFile");
    alpha->setObjectForKey("collection", fiction);
    beta->setObjectForKey("collection", other);
    makeAnnotation(*context, alpha, "/a.html", 3);
    makeAnnotation(*context, alpha, "/a.html", 1);
    makeAnnotation(*context, alpha, "/b.html", 2);
    makeAnnotation(*context, beta, "/a.html", 4);
    auto bookmark = context->insertNewObjectForEntityForName("CHMBookmark");
    bookmark->setValueForKey("pagePath", "/a.html");
    bookmark->setObjectForKey("file", alpha);
    // An annotation with no pagePath: it counts among alpha's four annotations but fails every
    // pagePath test below.
    auto noPath = context->insertNewObjectForEntityForName("CHMAnnotation");
    noPath->setObjectForKey("file", alpha);
  }
  ManagedObjectPtr fiction, other, alpha, beta, notes;
};

// One case of the table below: a predicate format and its arguments run against an entity, with
// how many records must match.
struct PredicateCase {
  const char* entity;
  const char* format;
  std::vector<PredicateArgument> arguments;
  std::size_t expected;
};

}  // namespace

TEST(StoreFetch, SubEntitiesAreIncluded) {
  Library lib;
  ASSERT_TRUE(lib.context->save());
  EXPECT_EQ(lib.context->executeFetchRequest(request("WPJFMFile")).size(), 3u);
  EXPECT_EQ(lib.context->executeFetchRequest(request("CHMFile")).size(), 2u);
  // Six: the five CHMAnnotation records (four from makeAnnotation plus the one with no path) and
  // the one bookmark, all under their shared parent entity.
  EXPECT_EQ(lib.context->executeFetchRequest(request("CHMManagedPagePosition")).size(), 6u);
  EXPECT_EQ(lib.context->executeFetchRequest(request("CHMBookmark")).size(), 1u);
  FetchRequest onlyFiles = request("WPJFMFile");
  // With subentities off, only records whose entity is exactly WPJFMFile come back, which here is
  // notes alone.
  onlyFiles.includesSubentities = false;
  EXPECT_EQ(stringsOf(lib.context->executeFetchRequest(onlyFiles), "filename"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(*lib.context->countForFetchRequest(request("CHMAnnotation")), 5u);
  // Objects come back as the records that were saved, with the right entity.
  auto files = lib.context->executeFetchRequest(request("CHMFile", Predicate::predicateWithFormat("uid = %@", {"UID-A"})));
  ASSERT_EQ(files.size(), 1u);
  // The fetch must hand back the very object the context already holds for that row, not a second
  // one.
  EXPECT_EQ(files[0], lib.alpha);
  // The other side of each 'file' and 'collection' link set in Library: alpha has three
  // annotations from makeAnnotation plus the one with no path, and one bookmark.
  EXPECT_EQ(lib.alpha->objectsForKey("annotations").size(), 4u);
  EXPECT_EQ(lib.alpha->objectsForKey("bookmarks").size(), 1u);
  EXPECT_EQ(lib.fiction->objectsForKey("files").size(), 1u);
}

TEST(StoreFetch, EveryPredicateFormAgreesInSQLAndInMemory) {
  // Counts traced from Library: '%K = nil' on sectionName matches all 3 files, since none sets it;
  // 'collection == nil' matches only notes; the uid and /a.html case keeps alpha's two /a.html
  // annotations; the 'type = 0 OR' case names no collection in its second clause, so all 5
  // annotations must pass on type; a null argument matches no file, as every file has a filename.
  std::vector<PredicateCase> cases = {
      {"WPJFMFile", "%K = %@", {"filename", "beta.epub"}, 1},
      {"WPJFMFile", "%K = nil", {"sectionName"}, 3},
      {"WPJFMFile", "collection == nil", {}, 1},
      {"WPJFMFile", "collection != nil", {}, 2},
      {"WPJFMFile", "collection.name = %@", {"Fiction"}, 1},
      {"WPJFMFile", "collection.name = %@", {"O'Brien\"; DROP TABLE WPJFMFile; --"}, 1},
      {"CHMAnnotation", "file.uid = %@ AND pagePath = %@", {"UID-A", "/a.html"}, 2},
      {"CHMAnnotation", "file.filename = %@ && pagePath != nil", {"alpha.chm"}, 3},
      {"CHMBookmark", "file.filename = %@ && pagePath != nil", {"alpha.chm"}, 1},
      {"CHMAnnotation", "id = %@", {"/b.html#2.000000"}, 1},
      {"WPJFMFile", "filename = %@", {"alpha.chm"}, 1},
      {"CHMAnnotation", "date >= 2 AND NOT (pagePath = '/b.html')", {}, 2},
      {"CHMAnnotation", "type = 0 OR file.collection.name = %@", {"nobody"}, 5},
      {"WPJFMFile", "filename = %@", {nullptr}, 0},
  };
  Library lib;
  ASSERT_TRUE(lib.context->save());
  for (const PredicateCase& c : cases) {
    Predicate predicate = Predicate::predicateWithFormat(c.format, c.arguments);
    // After the save the filtered fetch goes through the store; the same count is then taken by
    // evaluating the predicate in memory over the unfiltered fetch, so both paths must agree on
    // every case.
    auto fromSQL = lib.context->executeFetchRequest(request(c.entity, predicate));
    EXPECT_EQ(fromSQL.size(), c.expected) << c.format;
    auto everything = lib.context->executeFetchRequest(request(c.entity));
    std::size_t inMemory = std::count_if(everything.begin(), everything.end(),
                                         [&](const ManagedObjectPtr& o) { return predicate.evaluateWithObject(*o); });
    EXPECT_EQ(inMemory, c.expected) << c.format;
  }
  // The same predicates over unsaved objects are evaluated in memory.
  Library unsaved;
  for (const PredicateCase& c : cases)
    EXPECT_EQ(unsaved.context->executeFetchRequest(request(c.entity, Predicate::predicateWithFormat(c.format, c.arguments))).size(),
              c.expected)
        << c.format;
  // A record as the argument: saved, and unsaved.
  EXPECT_EQ(lib.context->executeFetchRequest(request("WPJFMFile", Predicate::predicateWithFormat("collection = %@", {lib.fiction}))).size(), 1u);
  // Each Library makes its own objects, so the argument comes from the same library as the context
  // being fetched.
  EXPECT_EQ(unsaved.context->executeFetchRequest(request("WPJFMFile", Predicate::predicateWithFormat("collection = %@", {unsaved.fiction}))).size(), 1u);
}

TEST(StoreFetch, MalformedPredicatesAndUnknownKeysRaise) {
  // Each format is refused while it is parsed, before any fetch, even though one argument is
  // supplied.
  for (const char* format : {"filename =", "= %@", "filename = %@ AND", "(filename = %@", "filename ~ 3", "a = b"})
    EXPECT_THROW(Predicate::predicateWithFormat(format, {"x"}), base::Exception) << format;
  // A %@ with no argument to fill it throws as well.
  EXPECT_THROW(Predicate::predicateWithFormat("filename = %@", {}), base::Exception);
  StoreFixture f;
  // These formats parse but name a key or an entity the model lacks, so they throw only when the
  // fetch runs; the %K argument holding SQL text is refused as an unknown key.
  EXPECT_THROW(f.context->executeFetchRequest(request("WPJFMFile", Predicate::predicateWithFormat("nope = 1"))), base::Exception);
  EXPECT_THROW(f.context->executeFetchRequest(request("WPJFMFile", Predicate::predicateWithFormat("%K = 1", {"x\" OR 1=1 --"}))),
               base::Exception);
  EXPECT_THROW(f.context->executeFetchRequest(request("Nope")), base::Exception);
}

TEST(StoreFetch, UnsavedInsertsChangesAndDeletesAreSeen) {
  Library lib;
  ASSERT_TRUE(lib.context->save());
  // Fetches CHMFile by uid, so each check below sees the saved rows merged with the context's
  // unsaved state.
  auto byUid = [&](const char* uid) {
    return lib.context->executeFetchRequest(request("CHMFile", Predicate::predicateWithFormat("uid = %@", {uid})));
  };
  auto gamma = makeFile(*lib.context, "gamma.chm", "UID-G");
  EXPECT_EQ(byUid("UID-G"), std::vector<ManagedObjectPtr>{gamma});
  lib.beta->setValueForKey("uid", "UID-B2");  // a saved row whose change is not saved yet
  EXPECT_TRUE(byUid("UID-B").empty());
  EXPECT_EQ(byUid("UID-B2").size(), 1u);
  // The deleted row stays in the store until the save, yet it must drop out of fetches and counts:
  // the 2 are beta and gamma.
  lib.context->deleteObject(lib.alpha);
  EXPECT_TRUE(byUid("UID-A").empty());
  EXPECT_EQ(*lib.context->countForFetchRequest(request("CHMFile")), 2u);
  // A limit counts what memory adds and removes.
  FetchRequest first = request("CHMFile", std::nullopt, {{"filename", true}});
  // Sorted by filename ascending, the saved rows alone would give alpha.chm first; alpha is
  // deleted, so the single result must be beta.epub, with gamma.chm behind it.
  first.fetchLimit = 1;
  EXPECT_EQ(stringsOf(lib.context->executeFetchRequest(first), "filename"), std::vector<std::string>{"beta.epub"});
  ASSERT_TRUE(lib.context->save());
  // After the save the store holds only gamma and beta, and descending order puts gamma.chm first.
  EXPECT_EQ(stringsOf(lib.context->executeFetchRequest(request("CHMFile", std::nullopt, {{"filename", false}})), "filename"),
            (std::vector<std::string>{"gamma.chm", "beta.epub"}));
}

TEST(StoreFetch, LocalizedStandardSortOrdersNumbersAsPeopleDo) {
  StoreFixture f;
  for (const char* title : {"Book 10", "book 1", "Book 2", "Äpfel", "Zebra"})
    f.context->insertNewObjectForEntityForName("WPJFMFile")->setValueForKey("title", title);
  // localizedStandard ignores case, sorts Ä with A and compares runs of digits as numbers, so
  // 'Book 2' comes before 'Book 10'.
  const std::vector<std::string> expected = {"Äpfel", "book 1", "Book 2", "Book 10", "Zebra"};
  auto sorted = [&] {
    return stringsOf(f.context->executeFetchRequest(request("WPJFMFile", std::nullopt, {SortDescriptor::localizedStandard("title")})),
                     "title");
  };
  EXPECT_EQ(sorted(), expected);  // in memory
  ASSERT_TRUE(f.context->save());
  EXPECT_EQ(sorted(), expected);  // in SQL
  auto plain = stringsOf(f.context->executeFetchRequest(request("WPJFMFile", std::nullopt, {{"title", false}})), "title");
  EXPECT_EQ(plain.front(), "Äpfel");  // byte order puts UTF-8 letters after ASCII
}

TEST(StoreFetch, ObjectURIsResolveOnlyInTheirOwnStore) {
  StoreFixture f;
  auto file = makeFile(*f.context, "a.chm", "A");
  // Before a save the object ID is temporary, so the URI is taken only after save.
  EXPECT_TRUE(file->objectID().isTemporaryID());
  ASSERT_TRUE(f.context->save());
  base::URL uri = file->objectID().URIRepresentation();
  EXPECT_EQ(uri.scheme(), kObjectURIScheme);
  EXPECT_EQ(f.context->managedObjectForURIRepresentation(uri), file);
  // A second context on the same store resolves the URI to its own object for the same row,
  // checked here by its filename.
  auto other = Context::create(tomeletModel(), f.store);
  auto same = other->managedObjectForURIRepresentation(uri);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->stringForKey("filename"), "a.chm");

  // A new store file in the same place: the same row key names a different record, and the old URI
  // must not resolve to it.
  f.context.reset();
  // Every holder of the old store is released before its file is removed and reopened at the same
  // path.
  f.store.reset();
  other.reset();
  same.reset();
  std::filesystem::remove(f.path());
  f.reopen();
  makeFile(*f.context, "b.chm", "B");
  ASSERT_TRUE(f.context->save());
  // The new store's b.chm can take the row key a.chm had, but the URI still names the old store,
  // so it resolves to nothing.
  EXPECT_FALSE(f.context->managedObjectForURIRepresentation(uri));
  // Foreign or ill-formed URIs resolve to null rather than throwing.
  for (const char* bad : {"tomelet-store://X/CHMFile/p1", "http://a/b", "tomelet-store://X/CHMFile/t1"})
    EXPECT_FALSE(f.context->managedObjectForURIRepresentation(*base::URL::URLWithString(bad))) << bad;
}

/*
 * Checks a fetched-results controller over the CHMFile records of one collection, sectioned by
 * sectionName. It covers the controller's section and lookup answers and the exact event lines it
 * sends to a delegate, including events from a save merged in from another context. Recorder turns
 * each event into one line of text. ListFixture's changes() clears those lines, processes pending
 * changes and returns what arrived, so each expectation lists one batch from 'will' to 'did'.
 */
#include <gtest/gtest.h>

#include "platform/store/fetched_results_controller.h"
#include "tests/platform/store/store_test_support.h"

using namespace store;
using namespace store_testing;

namespace {

// Writes every event as one line, e.g. "insert object b.chm -> 1.0".
struct Recorder : FetchedResultsControllerDelegate {
  std::vector<std::string> events;
  // Formats a path as section.row, or '-' when the event has none, as for the old path of an
  // insert or the new path of a delete.
  static std::string where(const std::optional<base::IndexPath>& p) {
    return p ? std::to_string(p->section()) + "." + std::to_string(p->row()) : "-";
  }
  static const char* name(FetchedResultsChangeType t) {
    switch (t) {
      case FetchedResultsChangeType::Insert: return "insert";
      case FetchedResultsChangeType::Delete: return "delete";
      case FetchedResultsChangeType::Move: return "move";
      case FetchedResultsChangeType::Update: return "update";
    }
    return "?";
  }
  void controllerWillChangeContent(FetchedResultsController&) override { events.push_back("will"); }
  void controllerDidChangeSection(FetchedResultsController&, const FetchedResultsSectionInfo& s, std::size_t i,
                                  FetchedResultsChangeType t) override {
    events.push_back(std::string(name(t)) + " section " + s.name + " " + std::to_string(i));
  }
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& o, std::optional<base::IndexPath> from,
                                 FetchedResultsChangeType t, std::optional<base::IndexPath> to) override {
    events.push_back(std::string(name(t)) + " object " + o->stringForKey("filename").value_or("") + " " + where(from) + " -> " + where(to));
  }
  void controllerDidChangeContent(FetchedResultsController&) override { events.push_back("did"); }
};

struct ListFixture : StoreFixture {
  ListFixture() {
    fiction = context->insertNewObjectForEntityForName("WPJFMCollection");
    fiction->setValueForKey("name", "Fiction");
    // Section A holds apple and avocado and section B holds banana, all in Fiction, so the
    // predicate keeps all three.
    for (auto [filename, section] : {std::pair{"apple.chm", "A"}, {"avocado.chm", "A"}, {"banana.chm", "B"}}) {
      auto file = makeFile(*context, filename, filename);
      file->setValueForKey("sectionName", section);
      file->setObjectForKey("collection", fiction);
    }
    EXPECT_TRUE(context->save());
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("CHMFile");
    request.predicate = Predicate::predicateWithFormat("collection.name = %@", {"Fiction"});
    request.sortDescriptors = {SortDescriptor::localizedStandard("sectionName"), SortDescriptor::localizedStandard("filename")};
    // The sort keys are sectionName then filename, so a filename change is a sort change; the
    // delegate is set before performFetch.
    controller = FetchedResultsController::initWithFetchRequest(request, context, "sectionName", "FILES-0");
    controller->setDelegate(recorder);
    EXPECT_TRUE(controller->performFetch());
  }
  ManagedObjectPtr file(const char* filename) {
    auto request = FetchRequest::fetchRequestWithEntityName("CHMFile");
    request.predicate = Predicate::predicateWithFormat("filename = %@", {filename});
    // at(0) throws if no CHMFile has that filename.
    return context->executeFetchRequest(request).at(0);
  }
  std::vector<std::string> changes() {
    recorder->events.clear();
    // The old lines are cleared before the pending changes are processed, so the result holds only
    // this batch.
    context->processPendingChanges();
    return recorder->events;
  }

  ManagedObjectPtr fiction;
  std::shared_ptr<FetchedResultsController> controller;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST(FetchedResults, SectionsIndexTitlesAndLookups) {
  ListFixture f;
  ASSERT_EQ(f.controller->sections().size(), 2u);
  EXPECT_EQ(f.controller->sections()[0].numberOfObjects(), 2u);
  EXPECT_EQ(f.controller->sectionIndexTitles(), (std::vector<std::string>{"A", "B"}));
  // Index path {1, 0} is row 0 of section B.
  auto banana = f.controller->objectAtIndexPath({1, 0});
  EXPECT_EQ(banana->stringForKey("filename"), "banana.chm");
  EXPECT_EQ(f.controller->indexPathForObject(banana), (base::IndexPath{1, 0}));
  EXPECT_EQ(f.controller->fetchedObjects().size(), 3u);
  // There is no section 2, so the lookup throws.
  EXPECT_THROW(f.controller->objectAtIndexPath({2, 0}), base::Exception);
  EXPECT_EQ(FetchedResultsController::sectionIndexTitleForSectionName("ébène"), "É");
}

TEST(FetchedResults, EventsForInsertUpdateMoveDeleteAndLeavingThePredicate) {
  ListFixture f;
  auto cherry = makeFile(*f.context, "cherry.chm", "C");
  cherry->setValueForKey("sectionName", "C");
  cherry->setObjectForKey("collection", f.fiction);
  // Section C sorts after A and B, so both it and its first row take index 2.
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "insert section C 2", "insert object cherry.chm - -> 2.0", "did"}));

  f.file("avocado.chm")->setValueForKey("title", "Avocado");
  // title is neither a sort key nor the section key, so the row keeps its place and the event is
  // an update at the same path.
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "update object avocado.chm 0.1 -> 0.1", "did"}));

  f.file("banana.chm")->setValueForKey("filename", "blueberry.chm");  // its section's only row moves within it
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "move object blueberry.chm 1.0 -> 1.0", "did"}));
  f.file("blueberry.chm")->setValueForKey("filename", "banana.chm");
  f.changes();

  f.file("apple.chm")->setValueForKey("sectionName", "B");  // a section key change: a move across sections
  // Within B, apple.chm sorts before banana.chm, so it lands at row 0 of section 1.
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "move object apple.chm 0.0 -> 1.0", "did"}));

  f.file("avocado.chm")->setObjectForKey("collection", nullptr);  // leaves the predicate: a delete, and section A goes
  // After the move, A held only avocado; the section delete is sent before the row delete.
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "delete section A 0", "delete object avocado.chm 0.0 -> -", "did"}));

  f.context->deleteObject(f.file("banana.chm"));
  // With A gone, B is now section 0, with apple at row 0 and banana at row 1.
  EXPECT_EQ(f.changes(), (std::vector<std::string>{"will", "delete object banana.chm 0.1 -> -", "did"}));
  ASSERT_TRUE(f.context->save());
  // The delete was already announced when it was processed, so saving sends nothing new.
  EXPECT_EQ(f.changes(), std::vector<std::string>{});
  EXPECT_EQ(stringsOf(f.controller->fetchedObjects(), "filename"), (std::vector<std::string>{"apple.chm", "cherry.chm"}));
}

TEST(FetchedResults, MergedSaveOfAnotherContextArrivesAsEvents) {
  ListFixture f;
  auto other = Context::create(tomeletModel(), f.store);
  // The only collection in the store is Fiction, fetched here as the second context's own object.
  auto collection = other->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("WPJFMCollection")).at(0);
  auto date = makeFile(*other, "date.chm", "D");
  date->setValueForKey("sectionName", "D");
  date->setObjectForKey("collection", collection);
  base::Notification saved;
  auto token = base::NotificationCenter::defaultCenter().addObserver(kDidSaveNotification, other.get(),
                                                                    [&](const base::Notification& n) { saved = n; });
  ASSERT_TRUE(other->save());
  base::NotificationCenter::defaultCenter().removeObserver(token);
  // Only the events from the merge are checked.
  f.recorder->events.clear();
  f.context->mergeChangesFromContextDidSaveNotification(saved);
  EXPECT_EQ(f.recorder->events, (std::vector<std::string>{"will", "insert section D 2", "insert object date.chm - -> 2.0", "did"}));
}

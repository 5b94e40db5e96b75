// A fetched-results controller that follows random changes must hold what a fresh fetch finds, and
// its events, played on a table as a batch of updates, must turn the old rows into the new ones.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "platform/store/fetched_results_controller.h"
#include "tests/platform/store/store_test_support.h"

using namespace store;
using namespace store_testing;

namespace {

using Sections = std::vector<std::pair<std::string, std::vector<ManagedObjectPtr>>>;

// Copies each section's name and object list out of the controller, so later changes cannot alter
// the copy and two snapshots compare by value.
Sections snapshot(const FetchedResultsController& controller) {
  Sections out;
  for (const auto& s : controller.sections()) out.emplace_back(s.name, s.objects);
  return out;
}

// Plays each batch of events on its own copy of the rows as a table does: deletes at the old
// positions, then section and row inserts at the new ones in ascending order; reloads and moves must
// name the row that holds the object. Anything a table would refuse, or events out of their order
// (section deletes, section inserts, row deletes, other rows, each kind by ascending index), is
// written to `faults`.
struct TableMirror : FetchedResultsControllerDelegate {
  // The table's rows as the applied events have left them; the test seeds them from the controller
  // before it sets the delegate.
  Sections rows;
  // Each refused or misordered event, as text; the test requires this list to stay empty.
  std::vector<std::string> faults;

  // Starts a batch: clears the pending sets and resets phase, so the first event of any kind is in
  // order.
  void controllerWillChangeContent(FetchedResultsController&) override {
    deletedSections.clear();
    insertedSections.clear();
    deletedRows.clear();
    insertedRows.clear();
    phase = -1;
  }
  void controllerDidChangeSection(FetchedResultsController&, const FetchedResultsSectionInfo& s, std::size_t i,
                                  FetchedResultsChangeType t) override {
    // A section delete names an old index and must find a section of that name there; a section
    // insert names a new index and is applied only after all deletes.
    if (t == FetchedResultsChangeType::Delete) {
      inOrder(0, {i});
      if (i >= rows.size() || rows[i].first != s.name) fault("delete of a section that is not there");
      deletedSections.insert(i);
    } else if (t == FetchedResultsChangeType::Insert) {
      inOrder(1, {i});
      insertedSections[i] = s.name;
    } else {
      fault("unexpected section change");
    }
  }
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& o, std::optional<base::IndexPath> from,
                                 FetchedResultsChangeType t, std::optional<base::IndexPath> to) override {
    // A delete needs its old path and every other change needs its new one; inOrder then orders
    // deletes in phase 2 by old path, and inserts, moves and updates in phase 3 by new path.
    if (t == FetchedResultsChangeType::Delete ? !from : !to) return fault("a change without its index path");
    inOrder(t == FetchedResultsChangeType::Delete ? 2 : 3, t == FetchedResultsChangeType::Delete ? *from : *to);
    // Deletes, moves and updates must name the old row that holds the object; a move becomes a
    // delete at its old path plus an insert at its new one, while an update is only checked once
    // the batch is applied.
    if (t != FetchedResultsChangeType::Insert && !holds(from, o)) fault("a change names a row that does not hold its object");
    if (t == FetchedResultsChangeType::Delete || t == FetchedResultsChangeType::Move) deletedRows.insert(*from);
    if (t == FetchedResultsChangeType::Insert || t == FetchedResultsChangeType::Move) insertedRows[*to] = o;
    if (t == FetchedResultsChangeType::Update) updatedRows[*to] = o;
  }
  void controllerDidChangeContent(FetchedResultsController&) override {
    // Applies the batch as a table does. Example: rows A:[a1,a2], B:[b1] and a move of a1 from 0.0
    // to 1.1: the delete pass leaves A:[a2], B:[b1], and the insert pass at the new path gives
    // B:[b1,a1].
    Sections next;
    for (std::size_t s = 0; s < rows.size(); ++s) {
      if (deletedSections.count(s)) continue;
      next.emplace_back(rows[s].first, std::vector<ManagedObjectPtr>{});
      for (std::size_t r = 0; r < rows[s].second.size(); ++r)
        if (!deletedRows.count(base::IndexPath{s, r})) next.back().second.push_back(rows[s].second[r]);
    }
    // The map visits sections by ascending index, so each insert index already counts the sections
    // inserted before it; an index past the end stops the batch with a fault.
    for (const auto& [index, name] : insertedSections) {
      if (index > next.size()) return fault("section inserted past the end");
      next.insert(next.begin() + static_cast<std::ptrdiff_t>(index), {name, {}});
    }
    // Rows go in after every section, in ascending path order, so a row path may point into a
    // section inserted in the same batch.
    for (const auto& [path, object] : insertedRows) {
      if (path.section() >= next.size() || path.row() > next[path.section()].second.size()) return fault("row inserted past the end");
      auto& section = next[path.section()].second;
      section.insert(section.begin() + static_cast<std::ptrdiff_t>(path.row()), object);
    }
    // Each update's new path must now hold its object, checking the controller's new paths against
    // the rebuilt rows.
    for (const auto& [path, object] : updatedRows)
      if (path.section() >= next.size() || path.row() >= next[path.section()].second.size() ||
          next[path.section()].second[path.row()] != object)
        fault("an update's new index path does not hold its object");
    updatedRows.clear();
    rows = std::move(next);
  }

 private:
  void fault(std::string what) { faults.push_back(std::move(what)); }
  // phase is -1 before the first event. A phase lower than the last faults, and within a phase the
  // index must rise strictly, so a repeated index faults too. Example: a section insert at 1
  // followed by a section delete at 0 faults, because phase 0 may not follow phase 1.
  void inOrder(int p, base::IndexPath at) {
    if (p < phase || (p == phase && phase >= 0 && at <= last)) fault("events out of order");
    phase = p;
    last = std::move(at);
  }
  // True only when the path exists in the current rows and its row holds this same object.
  bool holds(const std::optional<base::IndexPath>& p, const ManagedObjectPtr& o) const {
    return p && p->section() < rows.size() && p->row() < rows[p->section()].second.size() && rows[p->section()].second[p->row()] == o;
  }
  // Pending events of the current batch: deleted indexes are old positions, inserted ones are new
  // positions.
  std::set<std::size_t> deletedSections;
  std::map<std::size_t, std::string> insertedSections;
  std::set<base::IndexPath> deletedRows;
  std::map<base::IndexPath, ManagedObjectPtr> insertedRows, updatedRows;
  int phase = -1;
  base::IndexPath last;
};

// One fetch configuration for the agreement test: a predicate with its arguments, an optional
// section key path, sort descriptors and a fetch limit; name only labels failures.
struct Shape {
  const char* name;
  std::optional<std::string> predicate;
  std::vector<PredicateArgument> arguments;
  std::optional<std::string> sectionKeyPath;
  std::vector<SortDescriptor> sort;
  std::size_t fetchLimit = 0;
};

// A small library of books in two collections, changed at random.
struct RandomLibrary : StoreFixture {
  // The seed fixes the whole run, so each seed replays the same changes; the 30 books are saved
  // before any controller fetches, so rounds start from stored rows.
  explicit RandomLibrary(unsigned seed) : random(seed) {
    fiction = context->insertNewObjectForEntityForName("WPJFMCollection");
    fiction->setValueForKey("name", "Fiction");
    poetry = context->insertNewObjectForEntityForName("WPJFMCollection");
    poetry->setValueForKey("name", "Poetry");
    for (int i = 0; i < 30; ++i) addBook();
    EXPECT_TRUE(context->save());
  }

  // Uniform pick from 0 to n - 1; n must be at least 1, which is why changeSomething checks
  // books.empty() first.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

  // Titles that tie, differ only in case or accents, hold numbers, or are empty; sections by their
  // first letter, now and then none (which shares the name "" with an empty title's section).
  void retitle(const ManagedObjectPtr& book) {
    // Ten titles, the last one empty; half the time a number from 1 to 12 is appended, e.g.
    // 'banana 7'.
    static const char* words[] = {"apple", "Apple", "avocado", "Banana", "banana", "Ébène", "eclair", "Zebra", "zèbre", ""};
    std::string title = words[pick(std::size(words))];
    if (pick(2)) title += " " + std::to_string(1 + pick(12));
    book->setValueForKey("title", title);
    book->setValueForKey("sectionName", pick(10) ? base::Value(FetchedResultsController::sectionIndexTitleForSectionName(title)) : base::Value());
  }
  void recollect(const ManagedObjectPtr& book) {
    // Fiction, Poetry and no collection are each picked one time in three.
    ManagedObjectPtr choices[] = {fiction, poetry, nullptr};
    book->setObjectForKey("collection", choices[pick(3)]);
  }
  void addBook() {
    // serial only grows, so every filename and uid stays unique even after deletes.
    const std::string n = std::to_string(++serial);
    auto book = makeFile(*context, "book-" + n + ".chm", "UID-" + n);
    retitle(book);
    recollect(book);
    books.push_back(book);
  }

  // One to four changes, announced at once or saved.
  void changeSomething() {
    // One to four changes; while no book is left, each change adds one, because pick(books.size())
    // needs a non-empty list.
    for (std::size_t n = 1 + pick(4); n > 0; --n) {
      switch (books.empty() ? 0 : pick(8)) {
        case 0: addBook(); break;
        case 1: {
          std::size_t i = pick(books.size());
          context->deleteObject(books[i]);
          books.erase(books.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
        case 2: case 3: retitle(books[pick(books.size())]); break;
        case 4: recollect(books[pick(books.size())]); break;
        // Changes a field that no shape sorts, sections or filters on, so the book keeps its
        // place.
        case 5: books[pick(books.size())]->setValueForKey("uid", "touched-" + std::to_string(++serial)); break;
        // Renames Poetry to Fiction and back: every Poetry book enters or leaves the
        // 'collection.name = Fiction' shape without any book itself changing.
        case 6: poetry->setValueForKey("name", poetry->stringForKey("name") == "Poetry" ? "Fiction" : "Poetry"); break;
        case 7: retitle(books[pick(books.size())]); recollect(books[pick(books.size())]); break;
      }
    }
    // Half the time the changes are saved and otherwise only processed, so the controller must
    // follow both routes.
    if (pick(2)) EXPECT_TRUE(context->save());
    else context->processPendingChanges();
  }

  std::mt19937 random;
  int serial = 0;
  ManagedObjectPtr fiction, poetry;
  std::vector<ManagedObjectPtr> books;
};

// Builds a WPJFMFile controller for a shape and fetches at once; the same call makes the fresh
// controller that each round compares against.
std::shared_ptr<FetchedResultsController> controllerFor(const Shape& shape, const std::shared_ptr<Context>& context) {
  FetchRequest request = FetchRequest::fetchRequestWithEntityName("WPJFMFile");
  if (shape.predicate) request.predicate = Predicate::predicateWithFormat(*shape.predicate, shape.arguments);
  request.sortDescriptors = shape.sort;
  request.fetchLimit = shape.fetchLimit;
  auto controller = FetchedResultsController::initWithFetchRequest(request, context, shape.sectionKeyPath);
  EXPECT_TRUE(controller->performFetch());
  return controller;
}

// Turns sections into readable lines so that a failing comparison shows names; missing values
// print as ? or <nil>.
std::vector<std::string> describe(const Sections& sections) {
  std::vector<std::string> lines;
  for (const auto& [name, objects] : sections) {
    lines.push_back("[" + name + "]");
    for (const auto& o : objects)
      lines.push_back(o->stringForKey("filename").value_or("?") + " " + o->stringForKey("title").value_or("<nil>"));
  }
  return lines;
}

}  // namespace

TEST(FetchedResultsAgreement, RandomChangesEndAsAFreshFetchAndPlayOnATable) {
  // The shapes cover a predicate over a relationship that the Poetry rename flips, one descending
  // section, descending sections with a plain title sort, no sort at all, and a limit of 12 over a
  // library that starts with 30 books.
  const Shape shapes[] = {
      {"library: a collection, letter sections", "collection.name = %@", {"Fiction"}, "sectionName",
       {SortDescriptor::localizedStandard("sectionName"), SortDescriptor::localizedStandard("title")}},
      {"one section, descending", std::nullopt, {}, std::nullopt, {SortDescriptor::localizedStandard("title", false)}},
      {"titles from B on, sections descending, plain titles", "title >= %@", {"B"}, "sectionName",
       {SortDescriptor::localizedStandard("sectionName", false), SortDescriptor{"title"}}},
      {"no sort at all", std::nullopt, {}, std::nullopt, {}},
      {"a fetch limit", std::nullopt, {}, "sectionName",
       {SortDescriptor::localizedStandard("sectionName"), SortDescriptor::localizedStandard("title")}, 12},
  };
  for (const Shape& shape : shapes)
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(shape.name) + ", seed " + std::to_string(seed));
      RandomLibrary library(seed);
      auto controller = controllerFor(shape, library.context);
      auto table = std::make_shared<TableMirror>();
      // The table starts from the first fetch's layout before the delegate is set, so it receives
      // only the changes that follow.
      table->rows = snapshot(*controller);
      controller->setDelegate(table);
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        library.changeSomething();
        auto fresh = controllerFor(shape, library.context);
        // describe is compared first so that a failure prints titles; the asserts after it compare
        // the objects themselves, the index titles and each object's index path.
        ASSERT_EQ(describe(snapshot(*controller)), describe(snapshot(*fresh)));
        ASSERT_EQ(snapshot(*controller), snapshot(*fresh));
        ASSERT_EQ(controller->fetchedObjects(), fresh->fetchedObjects());
        ASSERT_EQ(controller->sectionIndexTitles(), fresh->sectionIndexTitles());
        for (const auto& object : fresh->fetchedObjects())
          ASSERT_EQ(controller->indexPathForObject(object), fresh->indexPathForObject(object));
        // Last, the table must have taken every batch without a fault and must end with the
        // controller's rows.
        ASSERT_EQ(table->faults, std::vector<std::string>{});
        ASSERT_EQ(snapshot(*controller), table->rows);
      }
    }
}

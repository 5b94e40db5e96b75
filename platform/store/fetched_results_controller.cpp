/*
 * Holds a fetch request's results grouped into sections and answers index-path lookups over them.
 * performFetch fetches through the context, place() groups the ordered results into runs of equal
 * section name, and each object's Placement records its section name and sort values at that time.
 * noteFetchShape records the entity, the root entities the predicate reaches through
 * relationships, and whether updates can be placed in order. Lookups binary-search the sections
 * using the recorded placements rather than current values, so an object changed since it was
 * placed is still found where it sits.
 */
#include "platform/store/fetched_results_controller.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/store/fetch_sql.h"
#include "platform/store/model.h"

namespace store {

std::shared_ptr<FetchedResultsController> FetchedResultsController::initWithFetchRequest(
    FetchRequest request, std::shared_ptr<Context> context, std::optional<std::string> sectionNameKeyPath, std::string cacheName) {
  // Without a context there is no controller.
  if (!context) return nullptr;
  auto controller = std::shared_ptr<FetchedResultsController>(new FetchedResultsController);
  controller->request_ = std::move(request);
  controller->context_ = std::move(context);
  controller->sectionNameKeyPath_ = std::move(sectionNameKeyPath);
  controller->cacheName_ = std::move(cacheName);
  return controller;
}

bool FetchedResultsController::performFetch(base::Error* error) {
  base::Error failure;
  std::vector<ManagedObjectPtr> objects = context_->executeFetchRequest(request_, &failure);
  // A failure is told by a nonzero code. The previous sections, placements and observers stay as
  // they were.
  if (failure.code != 0) {
    if (error) *error = failure;
    return false;
  }
  place(std::move(objects));
  noteFetchShape();
  // Observers are added only on the first successful fetch, so fetching again does not subscribe
  // twice. The weak pointer keeps the notifications from holding the controller alive. A
  // notification without a ContextChanges payload is ignored.
  if (!fetched_) {
    std::weak_ptr<FetchedResultsController> weak = weak_from_this();
    auto observe = [&](const char* name, void (FetchedResultsController::*handle)(const ContextChanges&)) {
      observations_.add(name, context_.get(), [weak, handle](const base::Notification& n) {
        auto self = weak.lock();
        auto changes = std::static_pointer_cast<ContextChanges>(n.payload);
        if (self && changes) ((*self).*handle)(*changes);
      });
    };
    observe(kObjectsDidChangeNotification, &FetchedResultsController::contextDidChange);
    observe(kDidSaveNotification, &FetchedResultsController::contextDidSave);
  }
  fetched_ = true;
  return true;
}

std::string FetchedResultsController::sectionName(const ManagedObject& object) const {
  if (!sectionNameKeyPath_) return {};
  const ManagedObject* current = &object;
  ManagedObjectPtr hold;
  std::string path = *sectionNameKeyPath_;
  // Follows each dotted step through objectForKey. A missing object on the way gives the ""
  // section, and `hold` keeps each step's object alive while the next is read.
  for (std::size_t dot; (dot = path.find('.')) != std::string::npos; path = path.substr(dot + 1)) {
    hold = current->objectForKey(path.substr(0, dot));
    if (!hold) return {};
    current = hold.get();
  }
  const base::Value& v = current->primitiveValueForKey(path);
  // A string is used as it is, null gives "", and any other value gives its JSON text.
  if (v.string()) return *v.string();
  return v.isNull() ? std::string() : v.toJSON();
}

FetchedResultsController::Placement FetchedResultsController::placementOf(const ManagedObject& object) const {
  Placement placement{sectionName(object), {}};
  placement.sortValues.reserve(request_.sortDescriptors.size());
  for (const SortDescriptor& d : request_.sortDescriptors) placement.sortValues.push_back(object.primitiveValueForKey(d.key));
  return placement;
}

std::string FetchedResultsController::sectionIndexTitleForSectionName(const std::string& name) {
  std::u16string text = base::toUTF16(name);
  if (text.empty()) return {};
  // A leading high surrogate keeps its pair, so the title never holds half a character.
  std::size_t length = (text.size() > 1 && (text[0] & 0xFC00) == 0xD800) ? 2 : 1;
  return base::uppercased(base::fromUTF16(text.substr(0, length)));
}

// Records the root entity reached by each relationship step of every comparison, except the
// compared key itself. An unknown step ends that path.
void FetchedResultsController::noteFetchShape() {
  entity_ = context_->model().entity(request_.entityName);
  relatedRoots_.clear();
  if (request_.predicate) {
    const Predicate& predicate = *request_.predicate;
    auto collect = [&](const PredicateNode& node, auto& self) -> void {
      for (const PredicateNode& child : node.children) self(child, self);
      if (node.kind != PredicateNode::Kind::Comparison) return;
      std::vector<std::string> path = predicate.keyPath(node);
      const Entity* step = entity_;
      for (std::size_t i = 0; step && i + 1 < path.size(); ++i) {
        const Relationship* r = step->relationship(path[i]);
        step = r ? r->destination : nullptr;
        if (step) relatedRoots_.insert(step->root());
      }
    };
    collect(predicate.root(), collect);
  }
  // Sections then run along the fetch order, so an object's neighbours there tell its section.
  bool sectionsFollowOrder = !sectionNameKeyPath_ ||
                             (!request_.sortDescriptors.empty() && request_.sortDescriptors.front().key == *sectionNameKeyPath_);
  // In-place updates need no fetch limit, because a limit can push objects in or out of the list.
  updatesInPlace_ = request_.fetchLimit == 0 && sectionsFollowOrder;
}

bool FetchedResultsController::matchesRequest(const ManagedObject& object) const {
  if (object.isDeleted()) return false;
  // Deleted objects never match. The predicate is evaluated in memory on current values.
  bool kind = request_.includesSubentities ? object.entity().isKindOf(entity_) : &object.entity() == entity_;
  return kind && (!request_.predicate || request_.predicate->evaluateWithObject(object));
}

bool FetchedResultsController::precedes(const ManagedObject& placed, const ManagedObject& object, const Placement& where) const {
  // The placed object is compared by its recorded values, and the other object by `where`.
  return fetchOrderLess(request_.sortDescriptors, placements_.at(&placed).sortValues, placed, where.sortValues, object);
}

std::pair<std::size_t, std::size_t> FetchedResultsController::insertionPoint(const ManagedObject& object,
                                                                              const Placement& where) const {
  auto before = [&](const ManagedObjectPtr& placed) { return precedes(*placed, object, where); };
  // Sections lie in fetch order, so the first section whose last object does not precede `object`
  // is where it belongs; the row is then searched for in that section the same way.
  auto section = std::partition_point(sections_.begin(), sections_.end(),
                                      [&](const FetchedResultsSectionInfo& s) { return before(s.objects.back()); });
  // Past every section gives a new section at the end, at row 0.
  if (section == sections_.end()) return {sections_.size(), 0};
  auto row = std::partition_point(section->objects.begin(), section->objects.end(), before);
  return {static_cast<std::size_t>(section - sections_.begin()), static_cast<std::size_t>(row - section->objects.begin())};
}

void FetchedResultsController::place(std::vector<ManagedObjectPtr> objects) {
  objects_ = std::move(objects);
  objectsStale_ = false;
  sections_.clear();
  placements_.clear();
  for (const ManagedObjectPtr& object : objects_) {
    Placement placement = placementOf(*object);
    // Only adjacent equal names join one section: names A, A, B, A give three sections.
    if (sections_.empty() || sections_.back().name != placement.section)
      sections_.push_back({placement.section, sectionIndexTitleForSectionName(placement.section), {}});
    sections_.back().objects.push_back(object);
    placements_[object.get()] = std::move(placement);
  }
}

const std::vector<ManagedObjectPtr>& FetchedResultsController::fetchedObjects() const {
  // After sections change, the flat list is rebuilt on demand by joining the sections in order.
  if (objectsStale_) {
    objects_.clear();
    for (const auto& section : sections_) objects_.insert(objects_.end(), section.objects.begin(), section.objects.end());
    objectsStale_ = false;
  }
  return objects_;
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const base::IndexPath& indexPath) const {
  // The path needs a section and a row, both in range; otherwise it raises NSRangeException.
  if (indexPath.length() < 2 || indexPath.section() >= sections_.size() ||
      indexPath.row() >= sections_[indexPath.section()].objects.size())
    throw base::Exception("NSRangeException", "no object at the index path");
  return sections_[indexPath.section()].objects[indexPath.row()];
}

std::optional<base::IndexPath> FetchedResultsController::indexPathForObject(const ManagedObjectPtr& object) const {
  auto placed = object ? placements_.find(object.get()) : placements_.end();
  if (placed == placements_.end()) return std::nullopt;
  // Finds the object by its recorded placement, then checks the object at that position is the
  // same one.
  auto [section, row] = insertionPoint(*object, placed->second);
  if (section < sections_.size() && row < sections_[section].objects.size() && sections_[section].objects[row] == object)
    return base::IndexPath{section, row};
  return std::nullopt;
}

std::vector<std::string> FetchedResultsController::sectionIndexTitles() const {
  std::vector<std::string> titles;
  for (const auto& section : sections_)
    if (titles.empty() || titles.back() != section.indexTitle) titles.push_back(section.indexTitle);
  return titles;
}

}  // namespace store

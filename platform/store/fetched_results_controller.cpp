#include "platform/store/fetched_results_controller.h"

#include <set>
#include <unordered_set>

#include "platform/base/strings.h"

namespace store {

std::shared_ptr<FetchedResultsController> FetchedResultsController::initWithFetchRequest(
    FetchRequest request, std::shared_ptr<Context> context, std::optional<std::string> sectionNameKeyPath, std::string cacheName) {
  if (!context) return nullptr;
  auto controller = std::shared_ptr<FetchedResultsController>(new FetchedResultsController);
  controller->request_ = std::move(request);
  controller->context_ = std::move(context);
  controller->sectionNameKeyPath_ = std::move(sectionNameKeyPath);
  controller->cacheName_ = std::move(cacheName);
  return controller;
}

FetchedResultsController::~FetchedResultsController() {
  if (observer_) base::NotificationCenter::defaultCenter().removeObserver(observer_);
}

bool FetchedResultsController::performFetch(base::Error* error) {
  base::Error failure;
  std::vector<ManagedObjectPtr> objects = context_->executeFetchRequest(request_, &failure);
  if (failure.code != 0) {
    if (error) *error = failure;
    return false;
  }
  place(std::move(objects));
  fetched_ = true;
  if (!observer_) {
    std::weak_ptr<FetchedResultsController> weak = weak_from_this();
    observer_ = base::NotificationCenter::defaultCenter().addObserver(
        kObjectsDidChangeNotification, context_.get(), [weak](const base::Notification& n) {
          auto self = weak.lock();
          auto changes = std::static_pointer_cast<ContextChanges>(n.payload);
          if (self && changes) self->contextDidChange(*changes);
        });
  }
  return true;
}

std::string FetchedResultsController::sectionName(const ManagedObject& object) const {
  if (!sectionNameKeyPath_) return {};
  const ManagedObject* current = &object;
  ManagedObjectPtr hold;
  std::string path = *sectionNameKeyPath_;
  for (std::size_t dot; (dot = path.find('.')) != std::string::npos; path = path.substr(dot + 1)) {
    hold = current->objectForKey(path.substr(0, dot));
    if (!hold) return {};
    current = hold.get();
  }
  const base::Value& v = current->valueForKey(path);
  if (v.string()) return *v.string();
  return v.isNull() ? std::string() : v.toJSON();
}

std::vector<base::Value> FetchedResultsController::keysOf(const ManagedObject& object) const {
  std::vector<base::Value> keys{base::Value(sectionName(object))};
  for (const SortDescriptor& d : request_.sortDescriptors) keys.push_back(object.valueForKey(d.key));
  return keys;
}

std::string FetchedResultsController::sectionIndexTitleForSectionName(const std::string& name) {
  std::u16string text = base::toUTF16(name);
  if (text.empty()) return {};
  std::size_t length = (text.size() > 1 && (text[0] & 0xFC00) == 0xD800) ? 2 : 1;
  return base::uppercased(base::fromUTF16(text.substr(0, length)));
}

void FetchedResultsController::place(std::vector<ManagedObjectPtr> objects) {
  objects_ = std::move(objects);
  sections_.clear();
  placements_.clear();
  for (const ManagedObjectPtr& object : objects_) {
    std::string name = sectionName(*object);
    if (sections_.empty() || sections_.back().name != name)
      sections_.push_back({name, sectionIndexTitleForSectionName(name), {}});
    sections_.back().objects.push_back(object);
    placements_[object.get()] = {base::IndexPath{sections_.size() - 1, sections_.back().objects.size() - 1}, keysOf(*object)};
  }
}

ManagedObjectPtr FetchedResultsController::objectAtIndexPath(const base::IndexPath& indexPath) const {
  if (indexPath.length() < 2 || indexPath.section() >= sections_.size() ||
      indexPath.row() >= sections_[indexPath.section()].objects.size())
    throw base::Exception("NSRangeException", "no object at the index path");
  return sections_[indexPath.section()].objects[indexPath.row()];
}

std::optional<base::IndexPath> FetchedResultsController::indexPathForObject(const ManagedObjectPtr& object) const {
  auto it = placements_.find(object.get());
  if (it == placements_.end()) return std::nullopt;
  return it->second.indexPath;
}

std::vector<std::string> FetchedResultsController::sectionIndexTitles() const {
  std::vector<std::string> titles;
  for (const auto& section : sections_)
    if (titles.empty() || titles.back() != section.indexTitle) titles.push_back(section.indexTitle);
  return titles;
}

void FetchedResultsController::contextDidChange(const ContextChanges& changes) {
  if (!fetched_) return;
  base::Error failure;
  std::vector<ManagedObjectPtr> objects = context_->executeFetchRequest(request_, &failure);
  if (failure.code != 0) return;

  std::unordered_set<const ManagedObject*> changed;
  for (const ManagedObjectPtr& o : changes.updated) changed.insert(o.get());
  auto oldPlacements = std::move(placements_);
  auto oldSections = std::move(sections_);
  place(std::move(objects));

  std::set<std::string> oldNames, newNames;
  for (const auto& s : oldSections) oldNames.insert(s.name);
  for (const auto& s : sections_) newNames.insert(s.name);

  struct ObjectChange {
    ManagedObjectPtr object;
    std::optional<base::IndexPath> from, to;
    FetchedResultsChangeType type;
  };
  std::vector<ObjectChange> objectChanges;
  for (const auto& section : oldSections)
    for (const ManagedObjectPtr& o : section.objects)
      if (!placements_.count(o.get()))
        objectChanges.push_back({o, oldPlacements[o.get()].indexPath, std::nullopt, FetchedResultsChangeType::Delete});
  for (const ManagedObjectPtr& o : objects_) {
    const Placement& now = placements_[o.get()];
    auto before = oldPlacements.find(o.get());
    if (before == oldPlacements.end()) {
      objectChanges.push_back({o, std::nullopt, now.indexPath, FetchedResultsChangeType::Insert});
    } else if (changed.count(o.get())) {
      bool moved = before->second.keys != now.keys;
      objectChanges.push_back({o, before->second.indexPath, now.indexPath,
                               moved ? FetchedResultsChangeType::Move : FetchedResultsChangeType::Update});
    }
  }
  bool sectionsChanged = oldNames != newNames;
  if (objectChanges.empty() && !sectionsChanged) return;

  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->controllerWillChangeContent(*this);
  for (std::size_t i = 0; i < oldSections.size(); ++i)
    if (!newNames.count(oldSections[i].name))
      delegate->controllerDidChangeSection(*this, oldSections[i], i, FetchedResultsChangeType::Delete);
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (!oldNames.count(sections_[i].name))
      delegate->controllerDidChangeSection(*this, sections_[i], i, FetchedResultsChangeType::Insert);
  for (const ObjectChange& c : objectChanges) delegate->controllerDidChangeObject(*this, c.object, c.from, c.type, c.to);
  delegate->controllerDidChangeContent(*this);
}

}  // namespace store

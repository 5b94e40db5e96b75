/*
 * Observations live in a per-object registry that tokens hold only weakly, so a token that
 * outlives its object does nothing on reset; a change calls the matching observers, then the
 * change notice.
 */
#include "platform/ui/model_object.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/change_notice.h"

namespace ui {

struct Observation::Registry {
  struct Entry {
    std::string property;
    std::shared_ptr<std::function<void()>> handler;
  };
  std::map<std::uint64_t, Entry> entries;
  std::uint64_t nextId = 1;
};

Observation& Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    // The moved-from token gets id 0, so its own reset no longer erases the entry.
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Observation::reset() {
  if (auto registry = registry_.lock()) registry->entries.erase(id_);
  registry_.reset();
  id_ = 0;
}

ModelObject::ModelObject() { dispatch::checkMainThread("an interface object was made"); }

ModelObject::~ModelObject() = default;

Observation ModelObject::observe(std::string property, std::function<void()> handler) {
  dispatch::checkMainThread("an interface property was observed");
  // The registry is made on first use; ids start at 1, as 0 marks an empty token.
  if (!observers_) observers_ = std::make_shared<Observation::Registry>();
  auto id = observers_->nextId++;
  observers_->entries[id] = {std::move(property), std::make_shared<std::function<void()>>(std::move(handler))};
  return Observation(observers_, id);
}

void ModelObject::didChange(std::string_view property) {
  dispatch::checkMainThread("an interface object changed");
  if (observers_ && !observers_->entries.empty()) {
    // A handler may end its own or other observations: call the ones present now, held.
    auto registry = observers_;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : registry->entries) {
      // Ids are collected first: an entry ended by an earlier handler is skipped, and one added
      // meanwhile waits for the next change.
      if (entry.property == property) ids.push_back(id);
    }
    for (auto id : ids) {
      auto it = registry->entries.find(id);
      if (it == registry->entries.end()) continue;
      // Copied out so the handler stays alive if it ends its own observation while running.
      auto handler = it->second.handler;
      (*handler)();
    }
  }
  ChangeNotice::shared().record(*this, property);
}

}  // namespace ui

#pragma once
// The root of every object of the interface model (views, controllers, bar items, windows). Each one
// reports its changes twice: to the model code that observes a property (a title view watching its
// label's text) and to the change notice that the presenter installs. Main thread only: every object
// and every change is checked in debug builds.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/object.h"

namespace ui {

class ModelObject;

// One observation of one property; ends when the token is destroyed or reset, so an observer that
// keeps it as a member stops hearing before its other members go away.
class Observation {
 public:
  Observation() = default;
  Observation(Observation&&) noexcept = default;
  Observation& operator=(Observation&& other) noexcept;
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  ~Observation() { reset(); }
  void reset();
  explicit operator bool() const { return id_ != 0; }

 private:
  friend class ModelObject;
  struct Registry;
  Observation(std::weak_ptr<Registry> registry, std::uint64_t id) : registry_(std::move(registry)), id_(id) {}
  std::weak_ptr<Registry> registry_;
  std::uint64_t id_ = 0;
};

class ModelObject : public base::Object, public std::enable_shared_from_this<ModelObject> {
 public:
  ModelObject();
  ~ModelObject() override;
  ModelObject(const ModelObject&) = delete;
  ModelObject& operator=(const ModelObject&) = delete;

  // The class's name as the platform would report it (tests and toolkit helpers look at it).
  virtual std::string className() const { return "NSObject"; }

  // Calls `handler` after every change of `property` of this object, on the main thread.
  [[nodiscard]] Observation observe(std::string property, std::function<void()> handler);

  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::shared_ptr<const T> sharedAs() const {
    return std::static_pointer_cast<const T>(shared_from_this());
  }

 protected:
  // Reports a change of `property` to its observers and to the change notice.
  void didChange(std::string_view property);

  // Stores `value` and reports the change when it differs; answers whether it did.
  template <class T, class U>
  bool setProperty(T& field, U&& value, std::string_view property) {
    if (field == value) return false;
    field = std::forward<U>(value);
    didChange(property);
    return true;
  }

 private:
  std::shared_ptr<Observation::Registry> observers_;
};

}  // namespace ui

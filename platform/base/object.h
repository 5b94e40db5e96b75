#pragma once
// The root of every object with identity. Clean-up can be attached to an object so that it travels
// with the object instead of being remembered by its owner: the attached callbacks run once each
// when the object is destroyed, on the thread that releases it.
#include <functional>
#include <vector>

#include "platform/base/mutex.h"

namespace base {

class Object {
 public:
  Object() = default;
  // A copy is a new identity: callbacks stay with the original.
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  // Attaches a callback that runs while the object is being destroyed, after the derived parts are
  // gone: it must not use the object. Any number may be attached; their order is not defined.
  void performBlockOnDealloc(std::function<void()> block) const;

 private:
  mutable Mutex mutex_;
  mutable std::vector<std::function<void()>> deallocBlocks_ GUARDED_BY(mutex_);
};

}  // namespace base

/*
 * Runs each attached dealloc callback once at destruction; they are moved out under the lock and
 * called after it is released.
 */
#include "platform/base/object.h"

namespace base {

Object::~Object() {
  std::vector<std::function<void()>> blocks;
  {
    MutexLock lock(mutex_);
    blocks.swap(deallocBlocks_);
  }
  for (auto& block : blocks) {
    if (block) block();
  }
}

void Object::performBlockOnDealloc(std::function<void()> block) const {
  MutexLock lock(mutex_);
  deallocBlocks_.push_back(std::move(block));
}

}  // namespace base

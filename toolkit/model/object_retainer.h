#pragma once
// A process-wide registry that keeps one object alive under a key compared by identity (its
// address, never its value), optionally until a target object is destroyed.
#include <memory>
#include <typeinfo>

#include "platform/base/object.h"

class WPJObjectRetainer {
 public:
  WPJObjectRetainer() = delete;

  // Stores `object` under `key`, replacing (and releasing) what was there. With a target, the key's
  // entry is released when the target is destroyed, whatever the entry holds by then.
  template <class T>
  static void retainObjectForPointerKey(std::shared_ptr<T> object, const void* key,
                                        const base::Object* releaseWhenTargetDealloc = nullptr) {
    store({std::shared_ptr<void>(std::move(object)), &typeid(T)}, key, releaseWhenTargetDealloc);
  }
  // The object stored under `key`; none when there is none or it is not a T (void takes any type).
  template <class T>
  static std::shared_ptr<T> objectForPointerKey(const void* key) {
    Entry entry = lookup(key);
    if constexpr (!std::is_void_v<T>) {
      if (!entry.type || *entry.type != typeid(T)) return nullptr;
    }
    return std::static_pointer_cast<T>(entry.object);
  }
  // Removes the key's entry, releasing its object; nothing happens for an unknown key.
  static void releaseObjectForPointerKey(const void* key);

  // The same with an object as the key: its address names the entry, so two equal but distinct
  // objects are two keys. A shared_ptr key stands for the object it points to.
  template <class T, class K>
  static void retainObjectForKey(std::shared_ptr<T> object, const K& key,
                                 const base::Object* releaseWhenTargetDealloc = nullptr) {
    retainObjectForPointerKey(std::move(object), address(key), releaseWhenTargetDealloc);
  }
  template <class T, class K>
  static std::shared_ptr<T> objectForKey(const K& key) {
    return objectForPointerKey<T>(address(key));
  }
  template <class K>
  static void releaseObjectForKey(const K& key) {
    releaseObjectForPointerKey(address(key));
  }

  // One stored object with its type, so lookups cannot misread it.
  struct Entry {
    std::shared_ptr<void> object;
    const std::type_info* type = nullptr;
  };

 private:
  template <class K>
  static const void* address(const K& key) {
    return std::addressof(key);
  }
  template <class K>
  static const void* address(const std::shared_ptr<K>& key) {
    return key.get();
  }

  static void store(Entry entry, const void* key, const base::Object* target);
  static Entry lookup(const void* key);
};

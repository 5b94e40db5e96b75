#pragma once
// What a document's reads pass through while the book's vet is still under way: a book may be opened
// as soon as the vet has passed what its first page needs, and then reads only that until the whole
// book has been passed (engine/book_vet.h).
#include <functional>
#include <string_view>

class CHMReadGate {
 public:
  virtual ~CHMReadGate() = default;
  // Whether a read of the object would go ahead now, without waiting.
  virtual bool isOpenForPath(std::string_view path) const = 0;
  // Blocks until the object may be read: false when it never may (the book proved unreadable).
  virtual bool waitForPath(std::string_view path) = 0;
  // `then` runs on the main queue once no read waits any more (on a later turn when none does now).
  virtual void whenSettled(std::function<void()> then) = 0;
};

#pragma once
// Owners for what chmlib and libepub hand out: book handles, iterators, and the strings and
// buffers libepub allocates for its caller.
#include <cstdlib>
#include <memory>

struct chmFile;
struct epub;
struct eiterator;
struct titerator;

struct CHMFileCloser {
  void operator()(chmFile* file) const;
};
using CHMFilePtr = std::unique_ptr<chmFile, CHMFileCloser>;

struct EPUBCloser {
  void operator()(epub* book) const;
};
using EPUBPtr = std::unique_ptr<epub, EPUBCloser>;

struct EPUBIteratorDeleter {
  void operator()(eiterator* iterator) const;
};
using EPUBIteratorPtr = std::unique_ptr<eiterator, EPUBIteratorDeleter>;

struct EPUBTOCIteratorDeleter {
  void operator()(titerator* iterator) const;
};
using EPUBTOCIteratorPtr = std::unique_ptr<titerator, EPUBTOCIteratorDeleter>;

// Strings and data buffers libepub allocates with malloc and leaves to its caller.
struct CHMMallocDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
using CHMMallocBuffer = std::unique_ptr<char, CHMMallocDeleter>;

/*
 * Each deleter hands its pointer to the matching chmlib or libepub close or free call, so the
 * owning unique_ptr releases the handle.
 */
#include "engine/container_handles.h"

#include <chm_lib.h>
#include <epub.h>

void CHMFileCloser::operator()(chmFile* file) const { chm_close(file); }
void EPUBCloser::operator()(epub* book) const { epub_close(book); }
void EPUBIteratorDeleter::operator()(eiterator* iterator) const { epub_free_iterator(iterator); }
void EPUBTOCIteratorDeleter::operator()(titerator* iterator) const { epub_free_titerator(iterator); }

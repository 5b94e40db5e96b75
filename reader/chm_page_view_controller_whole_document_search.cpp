// The look-up sheet's "Search Whole Document": the whole-book search panel, started on the text. The
// panel takes its term from the book's search record, so a fresh record holding the text starts it.
#include "engine/chm_document.h"
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::searchWholeDocumentForText(const std::string& text) {
  if (!document_ || !searchSegControl_) return;
  searchSegControl_->setSelectedSegmentIndex(1);
  auto record = std::make_shared<CHMSearchInfo>();
  record->searchTerm = text;
  document_->setLastSearchInfo(std::move(record));
  search(searchSegControl_);
  searchSegControl_->setSelectedSegmentIndex(ui::SegmentedControl::kNoSegment);
}

#pragma once
// Where reading stopped in a book: the page, the first element in view as a text range, and the
// script's own geometry, handed back to it unchanged.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/model/wpj_dom_text_range.h"

class CHMReadPosition {
 public:
  static const WPJPropertyTable<CHMReadPosition>& wpj_propertyTable();

  std::int32_t pageIndex() const { return pageIndex_; }
  void setPageIndex(std::int32_t v) { pageIndex_ = v; }
  const std::optional<std::string>& pagePath() const { return pagePath_; }
  void setPagePath(std::optional<std::string> v) { pagePath_ = std::move(v); }
  const std::optional<std::string>& pageTitle() const { return pageTitle_; }
  void setPageTitle(std::optional<std::string> v) { pageTitle_ = std::move(v); }
  const std::shared_ptr<WPJDOMTextRange>& domTextRange() const { return domTextRange_; }
  void setDomTextRange(std::shared_ptr<WPJDOMTextRange> v) { domTextRange_ = std::move(v); }
  // Only arrays are kept: the page script gives one and gets it back.
  const std::optional<base::Array>& boundingRects() const { return boundingRects_; }
  void setBoundingRects(std::optional<base::Array> v) { boundingRects_ = std::move(v); }
  std::int64_t pageYOffset() const { return pageYOffset_; }
  void setPageYOffset(std::int64_t v) { pageYOffset_ = v; }

  // Archive bytes (the content of CHMFile.lastReadPosition) and back; none for bytes of another kind.
  base::Data archivedData() const { return wpj_archivedData(*this); }
  static std::shared_ptr<CHMReadPosition> unarchive(const base::Data& data) { return wpj_unarchivedObject<CHMReadPosition>(data); }

 private:
  std::int32_t pageIndex_ = -1;
  std::optional<std::string> pagePath_, pageTitle_;
  std::shared_ptr<WPJDOMTextRange> domTextRange_;
  std::optional<base::Array> boundingRects_;
  std::int64_t pageYOffset_ = 0;
};

#pragma once
// A row of the bookmarks list: a red bookmark symbol, the marked text and the creation date.
#include <memory>

#include "platform/ui/table_view_cell.h"
#include "reader/chm_records.h"

class CHMBookmarkCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CHMBOOKMARKCELL";

  // Always the subtitle style.
  CHMBookmarkCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CHMBookmarkCell"; }

  const std::shared_ptr<CHMBookmark>& bookmark() const { return bookmark_; }
  void setBookmark(std::shared_ptr<CHMBookmark> bookmark);

 private:
  std::shared_ptr<CHMBookmark> bookmark_;
};

// The library screen's sync toolbar. Cloud sync is not part of the program yet: the list offers no
// sync items, and the activity notifications change nothing.
#include "filelib/wpjfm_file_list_controller.h"

void WPJFMFileListController::setupSyncToolbar() { syncItems_.clear(); }

void WPJFMFileListController::syncActivityDidChange(bool, const base::Notification&) {}

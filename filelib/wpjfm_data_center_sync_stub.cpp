// STUB until cloud sync lands in the data center: a restore calls these around its work, and sync's
// own implementation replaces this file.
#include "filelib/wpjfm_data_center.h"

void WPJFMDataCenter::detachCloudSync() {}
void WPJFMDataCenter::attachCloudSync() {}

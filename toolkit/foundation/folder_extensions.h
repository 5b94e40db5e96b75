#pragma once
// The program's standard folders as directory URLs (ending in "/"), and backup exclusion.
#include "platform/base/url.h"

base::URL wpj_appDocumentURL();
base::URL wpj_appLibraryURL();
base::URL wpj_appCachesURL();
base::URL wpj_appTempURL();

// Marks a file as excluded from backups (the attribute "user.com.apple.MobileBackup" set to the one
// byte 1); false when the file system refuses.
bool addSkipBackupAttributeToItemAtURL(const base::URL& fileURL);

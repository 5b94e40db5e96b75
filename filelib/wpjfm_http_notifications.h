#pragma once
// What the Wi-Fi upload server announces to the rest of the program, always on the main thread.
//
// Progress: payload a double, the fraction of the request body received (0 to 1); no user info.
// Will-finish, then did-finish once a file is in place at the destination: the upload's, or the
// document that already had that name there (kept as it was). The destination file URL (absolute
// string) under the URL key, the collection order (integer, -1 for none) under the order key.
// Did-fail ends an upload that left no file in place: one that could not be written or moved (after
// its will-finish, with the same user info), or one the client abandoned midway (no user info); every
// upload that reported progress ends with did-finish or did-fail. Will-delete and did-delete: the URL
// under the URL key.
inline constexpr const char* kWPJFMHTTPConnectionFileUploadProgressNotification =
    "wpjkit.WPJFMHTTPConnectionFileUploadProgressNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileWillFinishUploadNotification =
    "wpjkit.WPJFMHTTPConnectionFileWillFinishUploadNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileDidFinishUploadNotification =
    "wpjkit.WPJFMHTTPConnectionFileDidFinishUploadNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileDidFailUploadNotification =
    "wpjkit.WPJFMHTTPConnectionFileDidFailUploadNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileWillDeleteNotification = "wpjkit.WPJFMHTTPConnectionFileWillDeleteNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileDidDeleteNotification = "wpjkit.WPJFMHTTPConnectionFileDidDeleteNotification";

inline constexpr const char* kWPJFMHTTPConnectionFileUploadURLKey = "wpjkit.WPJFMHTTPConnectionFileUploadURLKey";
inline constexpr const char* kWPJFMHTTPConnectioFileCollectionOrderKey = "wpjkit.WPJFMHTTPConnectioFileCollectionOrderKey";

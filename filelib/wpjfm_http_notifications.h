#pragma once
// What the Wi-Fi upload server announces to the rest of the program, always on the main thread.
//
// Progress: payload a double, the fraction of the request body received (0 to 1); no user info.
// Will-finish and did-finish (every will-finish is followed by its did-finish, also when the file
// could not be placed): the destination file URL (absolute string) under the URL key, the collection
// order (integer, -1 for none) under the order key. Will-delete and did-delete: the URL under the URL key.
inline constexpr const char* kWPJFMHTTPConnectionFileUploadProgressNotification =
    "wpjkit.WPJFMHTTPConnectionFileUploadProgressNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileWillFinishUploadNotification =
    "wpjkit.WPJFMHTTPConnectionFileWillFinishUploadNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileDidFinishUploadNotification =
    "wpjkit.WPJFMHTTPConnectionFileDidFinishUploadNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileWillDeleteNotification = "wpjkit.WPJFMHTTPConnectionFileWillDeleteNotification";
inline constexpr const char* kWPJFMHTTPConnectionFileDidDeleteNotification = "wpjkit.WPJFMHTTPConnectionFileDidDeleteNotification";

inline constexpr const char* kWPJFMHTTPConnectionFileUploadURLKey = "wpjkit.WPJFMHTTPConnectionFileUploadURLKey";
inline constexpr const char* kWPJFMHTTPConnectioFileCollectionOrderKey = "wpjkit.WPJFMHTTPConnectioFileCollectionOrderKey";

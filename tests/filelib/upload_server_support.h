#pragma once
// A running upload server on 127.0.0.1 (any free port) over a fresh library home, with the library's
// notifications recorded, for tests that talk to it with curl.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "filelib/wpjfm_file_server_manager.h"
#include "platform/base/notification_center.h"
#include "tests/filelib/filelib_test_support.h"
#include "tests/support/curl_client.h"

struct RecordedNotification {
  std::string name;
  base::Dictionary userInfo;
  std::optional<double> fraction;  // the progress notification's number
  std::string url() const;
  std::int64_t order() const;
};

// The address the tests give the machine: one wireless interface.
inline const std::vector<http::InterfaceAddress> kWirelessAddress{{"wlan0", "192.168.1.20", true, false, true}};

class UploadServer {
 public:
  explicit UploadServer(std::vector<http::InterfaceAddress> interfaces = kWirelessAddress,
                        std::string serverTitle = "Tomelet Documents");
  ~UploadServer();

  std::filesystem::path documents() const { return lib.home.documents(); }
  std::string url(const std::string& path = "/") const { return base + path; }
  // The notifications of that name so far.
  std::vector<RecordedNotification> recorded(const std::string& name) const;
  // Turns the main run loop until `count` notifications of that name have come (fails after a while).
  void waitFor(const std::string& name, std::size_t count = 1);
  // Turns the main run loop in short slices until `done` (which nothing posts about) holds; false
  // after `seconds`.
  bool turnUntil(const std::function<bool()>& done, double seconds = 30);
  // The files left in the staging folder.
  std::vector<std::filesystem::path> stagingFiles() const;
  // A file of `size` bytes in a scratch folder outside the home, with a recognisable pattern.
  std::filesystem::path scratchFile(const std::string& name, std::size_t size);
  // POSTs the file as the form's file field named `field`, under `filename`, to `path`.
  testing_support::CurlResult upload(const std::filesystem::path& file, const std::string& filename,
                                     const std::string& field = "file-1", const std::string& path = "/upload-file");

  LibraryHome lib;
  std::shared_ptr<WPJFMFileServerManager> manager;
  std::string base;
  testing_support::TempDir scratch;

 private:
  std::vector<RecordedNotification> notifications_;
  std::vector<base::ObserverToken> observers_;
};

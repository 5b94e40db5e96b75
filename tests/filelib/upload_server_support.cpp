/*
 * Runs a real upload server for tests and records what it announces. The constructor sets the
 * shared configuration, subscribes to the six upload and deletion notifications and starts a
 * manager on a free loopback port; the destructor stops the server, drains the main run loop,
 * unsubscribes and restores a default configuration. Every notification is appended in arrival
 * order on the main thread, so recorded, waitFor and turnUntil only see new ones as the main run
 * loop turns. One UploadServer should be alive at a time, since it changes the shared
 * configuration and its observers see the default center's notifications from any source.
 */
#include "tests/filelib/upload_server_support.h"

#include <fstream>

#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/app_paths.h"
#include "platform/dispatch/run_loop.h"

namespace fs = std::filesystem;

// Empty when the notification has no upload URL or that value is not a string.
std::string RecordedNotification::url() const {
  auto it = userInfo.find(kWPJFMHTTPConnectionFileUploadURLKey);
  return it != userInfo.end() && it->second.string() ? *it->second.string() : std::string();
}

// -99 when the order key is absent or not an integer, a value apart from -1 and every order the
// tests expect.
std::int64_t RecordedNotification::order() const {
  auto it = userInfo.find(kWPJFMHTTPConnectioFileCollectionOrderKey);
  return it != userInfo.end() ? it->second.integer().value_or(-99) : -99;
}

UploadServer::UploadServer(std::vector<http::InterfaceAddress> interfaces, std::string serverTitle) {
  WPJFMConfiguration& configuration = WPJFMConfiguration::sharedConfiguration();
  configuration.setSupportedFileFormats({"chm", "epub"});
  configuration.setBackupFileNames({"Tomelet_Backup.zip", "Tomelet.backup"});
  configuration.setServerTitle(serverTitle);
  for (const char* name : {kWPJFMHTTPConnectionFileUploadProgressNotification, kWPJFMHTTPConnectionFileWillFinishUploadNotification,
                           kWPJFMHTTPConnectionFileDidFinishUploadNotification, kWPJFMHTTPConnectionFileDidFailUploadNotification,
                           kWPJFMHTTPConnectionFileWillDeleteNotification,
                           kWPJFMHTTPConnectionFileDidDeleteNotification}) {
    // Each observer checks it runs on the main thread, then copies the name and user info and,
    // when there is a payload, reads it as the progress fraction double.
    observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const base::Notification& n) {
      EXPECT_TRUE(dispatch::isMainThread()) << n.name;
      RecordedNotification r{n.name, n.userInfo, std::nullopt};
      if (n.payload) r.fraction = *std::static_pointer_cast<double>(n.payload);
      notifications_.push_back(std::move(r));
    }));
  }
  // Port 0 lets the system choose a free port, read back below into base; the interface list given
  // is what the manager sees as the machine's addresses.
  manager = WPJFMFileServerManager::create(
      {.port = 0, .loopbackOnly = true, .interfaceAddresses = [interfaces] { return interfaces; }});
  base::Error error;
  // A failed start is reported as a test failure with the error's description, not thrown.
  EXPECT_TRUE(manager->startServer(&error)) << error.localizedDescription();
  base = "http://127.0.0.1:" + std::to_string(manager->server()->port());
}

UploadServer::~UploadServer() {
  // Taken before stopServer so the wait below is made on the very server object that was stopped.
  std::shared_ptr<http::Server> server = manager->server();
  manager->stopServer();
  EXPECT_TRUE(server->waitUntilStopped(30));
  dispatch::RunLoop::main().runFor(0);  // what the server left for the main thread
  // Observers are removed only after the drain, so notifications posted while it ran are still
  // recorded.
  for (const auto& token : observers_) base::NotificationCenter::defaultCenter().removeObserver(token);
  // Restores a default configuration so the next test does not inherit the formats, backup names
  // or title set above.
  WPJFMConfiguration::sharedConfiguration() = WPJFMConfiguration();
}

std::vector<RecordedNotification> UploadServer::recorded(const std::string& name) const {
  std::vector<RecordedNotification> out;
  for (const auto& n : notifications_)
    if (n.name == name) out.push_back(n);
  return out;
}

void UploadServer::waitFor(const std::string& name, std::size_t count) {
  // Counts are cumulative, so a second upload waits for a count of 2; after 60 seconds the test
  // fails but goes on.
  bool came = dispatch::RunLoop::main().runUntil([&] { return recorded(name).size() >= count; }, 60);
  EXPECT_TRUE(came) << name << " × " << count;
}

bool UploadServer::turnUntil(const std::function<bool()>& done, double seconds) {
  // Polls done every 0.05 seconds of run loop time and checks once more at the end; time spent
  // inside done itself is not counted toward seconds.
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (done()) return true;
    dispatch::RunLoop::main().runFor(0.05);
  }
  return done();
}

std::vector<fs::path> UploadServer::stagingFiles() const {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error_code overload a staging folder that cannot be read yields an empty listing
  // instead of an exception; only regular files are counted.
  for (const auto& entry : fs::directory_iterator(base::AppPaths::temporary(), ec))
    if (entry.is_regular_file()) out.push_back(entry.path());
  return out;
}

fs::path UploadServer::scratchFile(const std::string& name, std::size_t size) {
  fs::path path = scratch.path() / name;
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 16, '\0');
  // The fill depends on each byte's position and on the name's length, so files with names of
  // different lengths hold different bytes.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + name.size()) & 0xff);
  for (std::size_t written = 0; written < size; written += block.size()) {
    // Each block differs, so a piece written twice or out of place shows.
    block[0] = static_cast<char>(written >> 16);
    // The last block is cut to the bytes left; for a size of 0 the loop never runs and an empty
    // file is still created.
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
  return path;
}

testing_support::CurlResult UploadServer::upload(const fs::path& file, const std::string& filename, const std::string& field,
                                                 const std::string& path) {
  // curl's -F sends a multipart form whose file part is read from file but named filename in its
  // Content-Disposition.
  return testing_support::curl({"-F", field + "=@" + file.string() + ";filename=" + filename, url(path)});
}

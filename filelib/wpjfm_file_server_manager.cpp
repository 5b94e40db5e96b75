/*
 * Holds one lazily built upload server whose connections are each a WPJFMHTTPConnection sharing a
 * single context with the configuration and a staging folder. startServer first needs a device
 * address, then waits for the last stopped server to let go of the port, then starts a server and
 * turns an address-in-use error into a readable sentence. stopServer moves the server into
 * stopped_, so the next server() builds a new one and the next start waits on the old.
 * sharedManager uses the default Options.
 */
#include "filelib/wpjfm_file_server_manager.h"

#include "filelib/wpjfm_http_connection.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/app_paths.h"
#include "platform/base/string_format.h"
#include "platform/dispatch/run_loop.h"

std::shared_ptr<WPJFMFileServerManager> WPJFMFileServerManager::sharedManager() {
  // Never destroyed: a server still running at exit must not be torn down while the process ends.
  static const auto* shared = new std::shared_ptr<WPJFMFileServerManager>(create({}));
  return *shared;
}

std::shared_ptr<WPJFMFileServerManager> WPJFMFileServerManager::create(Options options) {
  return std::shared_ptr<WPJFMFileServerManager>(new WPJFMFileServerManager(std::move(options)));
}

std::shared_ptr<http::Server> WPJFMFileServerManager::server() {
  dispatch::checkMainThread("the upload server manager");
  if (server_) return server_;
  auto context = std::make_shared<WPJFMHTTPServerContext>();
  context->configuration = WPJFMConfiguration::sharedConfiguration();
  context->stagingFolder = base::AppPaths::temporary();
  http::ServerSettings settings;
  settings.port = options_.port;
  settings.loopbackOnly = options_.loopbackOnly;
  settings.bonjourType = options_.bonjourType;
  settings.documentRoot = base::AppPaths::documents();
  settings.connectionFactory = [context]() -> std::unique_ptr<http::Connection> {
    return std::make_unique<WPJFMHTTPConnection>(context);
  };
  server_ = http::Server::create(std::move(settings));
  return server_;
}

bool WPJFMFileServerManager::startServer(base::Error* error) {
  // deviceIP calls server() for the port, so this check also builds the server on first use.
  if (!deviceIP()) {
    if (error) *error = {"NSURLErrorDomain", -1, {{base::kLocalizedDescriptionKey, WPJFMLocalizedString("No Wi-Fi connection")}}};
    return false;
  }
  if (server()->isRunning()) return true;
  // The previous server lets go of the port once its thread has wound down.
  if (stopped_) {
    // A bounded wait, then the old server is dropped whether or not it has finished.
    stopped_->waitUntilStopped(10);
    stopped_.reset();
  }
  base::Error failure;
  if (server()->start(&failure)) return true;
  if (failure.code == http::kServerErrorAddressInUse)
    failure.userInfo[base::kLocalizedDescriptionKey] = base::stringWithFormat(
        WPJFMLocalizedString("Port %d is in use by another program, so the server cannot start."), {options_.port});
  if (error) *error = failure;
  // The failed server is dropped so the next start builds a fresh one.
  server_.reset();
  return false;
}

void WPJFMFileServerManager::stopServer() {
  dispatch::checkMainThread("the upload server manager");
  if (!server_) return;
  server_->stop();
  // The move leaves server_ empty, which is what makes server() build anew.
  stopped_ = std::move(server_);
}

std::optional<std::string> WPJFMFileServerManager::deviceIP() {
  std::optional<std::string> address = http::preferredIPv4Address(options_.interfaceAddresses());
  if (!address) return std::nullopt;
  return *address + ":" + std::to_string(server()->port());
}

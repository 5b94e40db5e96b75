#pragma once
// The upload server's side of one request: the routes, the two pages, multipart uploads into the
// folder shown, deletions, and the notifications that tell the library about them. Made by the
// server for every request; its hooks run on the server's thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_upload_staging.h"
#include "filelib/wpjfm_upload_tips.h"
#include "platform/http/connection.h"
#include "platform/http/multipart_parser.h"

// What the connections of one running server share: the configuration as it was when the server
// started (it is filled on the main thread), and the notes about refused uploads.
struct WPJFMHTTPServerContext {
  WPJFMConfiguration configuration;
  std::shared_ptr<WPJFMUploadTips> tips = std::make_shared<WPJFMUploadTips>();
  // Where upload staging files are made: beside Documents, on its file system.
  std::filesystem::path stagingFolder;
};

class WPJFMHTTPConnection : public http::Connection, private http::MultipartParserDelegate {
 public:
  explicit WPJFMHTTPConnection(std::shared_ptr<const WPJFMHTTPServerContext> context);
  ~WPJFMHTTPConnection() override;

  static bool isUploadFileForMethod(std::string_view method, std::string_view path);
  static bool isRemoveFileForMethod(std::string_view method, std::string_view path);
  bool isBackupFile(std::string_view filename) const;

  // The name an uploaded part is stored under: the last path component of its "filename" parameter,
  // with the browsers' escapes of a double quote, CR and LF ("%22", "%0D", "%0A") decoded.
  static std::string fileNameOfPart(std::string_view filenameParameter);
  // The collection order that a file field's name carries: the first "file(-?\d+)" in it, -1 without
  // one or when the number does not fit.
  static std::int64_t collectionOrderForFieldName(std::string_view name);

  bool supportsMethod(std::string_view method, std::string_view path) override;
  bool expectsRequestBody(std::string_view method, std::string_view path) override;
  void prepareForBodyWithSize(std::uint64_t size) override;
  void processBodyData(std::string_view data) override;
  http::Response responseForMethod(std::string_view method, std::string_view path) override;
  void requestDidAbort() override;

 private:
  void processStartOfPartWithHeader(const http::MultipartPartHeader& header) override;
  void processContent(std::string_view data, const http::MultipartPartHeader& header) override;
  void processEndOfPartWithHeader(const http::MultipartPartHeader& header) override;

  http::Response listingPage(const std::filesystem::path& folder);
  http::Response notFoundPage();
  void deleteRequestedFile();
  void postProgress();
  void setTip(std::string fragment);

  std::shared_ptr<const WPJFMHTTPServerContext> context_;
  std::unique_ptr<http::MultipartParser> parser_;
  double uploadFileSize_ = 0;
  // The folder the upload goes to; none when the request path names no folder under Documents.
  std::optional<std::filesystem::path> uploadFolder_;
  std::unique_ptr<WPJFMUploadStaging> staging_;  // of the part being received
  std::string partFileName_;
  bool partFailed_ = false;
  double lastProgress_ = -1;
  double lastProgressTime_ = 0;
};

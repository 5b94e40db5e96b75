#pragma once
// What a connection answers to a request.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace http {

class Response {
 public:
  enum class Kind { Status, Redirect, File, Content };

  // The status alone, with the server's own short text as body (404 Not Found, 405, …).
  static Response status(int code);
  // 302 to `location`, a path as the client should request it (percent-encoded here).
  static Response redirect(std::string_view location);
  // The file's bytes, streamed; 404 when it cannot be opened as a regular file.
  static Response file(std::filesystem::path path);
  static Response content(int code, std::string contentType, std::string body);
  // The template file with every separator+key+separator replaced by the key's value (UTF-8); a key
  // without a value stays as written. None when the template cannot be read.
  static std::optional<Response> templateFile(const std::filesystem::path& path, std::string_view separator,
                                              const std::map<std::string, std::string>& values, int code = 200);

  Kind kind() const { return kind_; }
  int statusCode() const { return code_; }
  // Content: the body; Redirect: the encoded location.
  const std::string& body() const { return body_; }
  const std::string& contentType() const { return contentType_; }
  const std::filesystem::path& filePath() const { return path_; }

 private:
  Kind kind_ = Kind::Status;
  int code_ = 200;
  std::string body_, contentType_;
  std::filesystem::path path_;
};

// The template filling of templateFile: one pass, so a value that holds separators is never read as a key.
std::string fillTemplate(std::string_view text, std::string_view separator, const std::map<std::string, std::string>& values);

}  // namespace http

#pragma once
// A streaming parser of multipart/form-data bodies: it is fed the body in pieces as they arrive and
// reports each part's start (with its header), its content in pieces, and its end, holding back only
// the few bytes that might begin a boundary. Memory stays flat for a body of any size.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/header_fields.h"

namespace http {

struct MultipartPartHeader {
  HeaderFields fields;
  // A parameter of the "Content-Disposition" field ("name", "filename"); none when absent.
  std::optional<std::string> dispositionParameter(std::string_view name) const;
};

class MultipartParserDelegate {
 public:
  virtual ~MultipartParserDelegate() = default;
  virtual void processStartOfPartWithHeader(const MultipartPartHeader& header) = 0;
  virtual void processContent(std::string_view data, const MultipartPartHeader& header) = 0;
  virtual void processEndOfPartWithHeader(const MultipartPartHeader& header) = 0;
};

class MultipartParser {
 public:
  // A part's header block may not exceed this; a longer one makes the body malformed.
  static constexpr std::size_t kMaxHeaderSize = 16 * 1024;

  MultipartParser(std::string boundary, MultipartParserDelegate& delegate);

  // Feeds the next piece of the body. False once the body is malformed; nothing more is reported then.
  bool appendData(std::string_view data);

  // The closing boundary has been read; anything after it is ignored.
  bool isFinished() const { return state_ == State::Done; }
  bool hasFailed() const { return state_ == State::Failed; }

 private:
  enum class State { Preamble, AfterBoundary, Headers, Body, Done, Failed };
  // Parses from the start of `input` as far as it can; answers how many bytes it used.
  std::size_t run(std::string_view input);
  bool parseHeaders(std::string_view block);

  std::string delimiter_;  // CRLF "--" boundary
  MultipartParserDelegate& delegate_;
  State state_ = State::Preamble;
  std::string buffer_;  // bytes waiting for more: a delimiter's length, or a header block, at most
  MultipartPartHeader header_;
};

// The boundary of a "multipart/form-data" Content-Type (type compared without case), with or without
// a blank after ";", quoted or not, among any other parameters; none for another type or a boundary
// that is empty or longer than 70 characters.
std::optional<std::string> multipartBoundaryFromContentType(std::string_view contentType);

}  // namespace http

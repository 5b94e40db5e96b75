#include "platform/http/multipart_parser.h"

#include <cstring>

#include "platform/base/strings.h"

namespace http {

namespace {

std::size_t find(std::string_view haystack, std::string_view needle) {
  const void* at = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - haystack.data()) : std::string_view::npos;
}

}  // namespace

std::optional<std::string> MultipartPartHeader::dispositionParameter(std::string_view name) const {
  std::optional<std::string> disposition = fields.value("Content-Disposition");
  if (!disposition) return std::nullopt;
  auto parameters = headerParameters(*disposition);
  // The first piece is the disposition type ("form-data"), not a parameter.
  for (std::size_t i = 1; i < parameters.size(); ++i)
    if (parameters[i].first == name) return parameters[i].second;
  return std::nullopt;
}

MultipartParser::MultipartParser(std::string boundary, MultipartParserDelegate& delegate)
    : delimiter_("\r\n--" + boundary), delegate_(delegate) {
  // The first boundary may open the body without a line break before it.
  buffer_ = "\r\n";
}

bool MultipartParser::appendData(std::string_view data) {
  if (state_ == State::Failed) return false;
  if (state_ == State::Done) return true;
  const std::size_t d = delimiter_.size();
  if (!buffer_.empty() && (state_ == State::Body || state_ == State::Preamble) && buffer_.size() < d && data.size() >= d) {
    // Content is read where it lies, never copied: only the few held-back bytes, where a boundary
    // could straddle two pieces, are settled together with the start of the new piece.
    std::string seam = buffer_;
    seam.append(data.substr(0, d));
    // run() always gets past the held-back bytes here: it either finds the delimiter (longer than
    // they are) or reports all but the delimiter's length minus one as content.
    const std::size_t used = run(seam);
    data.remove_prefix(used - buffer_.size());
    buffer_.clear();
  } else if (!buffer_.empty()) {
    buffer_.append(data);
    buffer_.erase(0, run(buffer_));
    if (state_ == State::Done || state_ == State::Failed) buffer_.clear();
    return state_ != State::Failed;
  }
  if (state_ == State::Done || state_ == State::Failed) return state_ != State::Failed;
  buffer_.assign(data.substr(run(data)));
  if (state_ == State::Done || state_ == State::Failed) buffer_.clear();
  return state_ != State::Failed;
}

std::size_t MultipartParser::run(std::string_view input) {
  std::size_t consumed = 0;
  for (;;) {
    std::string_view pending = input.substr(consumed);
    switch (state_) {
      case State::Preamble:
      case State::Body: {
        std::size_t at = find(pending, delimiter_);
        // Without a delimiter, all but its possible beginning is content.
        std::size_t content = at != std::string_view::npos ? at
                              : pending.size() >= delimiter_.size() ? pending.size() - delimiter_.size() + 1
                                                                    : 0;
        if (state_ == State::Body && content > 0) delegate_.processContent(pending.substr(0, content), header_);
        if (at == std::string_view::npos) return consumed + content;
        if (state_ == State::Body) delegate_.processEndOfPartWithHeader(header_);
        consumed += at + delimiter_.size();
        state_ = State::AfterBoundary;
        break;
      }
      case State::AfterBoundary: {
        // "--" closes the body; otherwise optional blanks, then a line break, then a part's header.
        if (pending.size() >= 2 && pending.substr(0, 2) == "--") {
          state_ = State::Done;
          return input.size();
        }
        std::size_t i = 0;
        while (i < pending.size() && (pending[i] == ' ' || pending[i] == '\t')) ++i;
        if (i + 2 > pending.size()) {
          if (i > 256) state_ = State::Failed;
          return consumed;
        }
        if (pending.substr(i, 2) != "\r\n") {
          state_ = State::Failed;
          return consumed;
        }
        consumed += i + 2;
        state_ = State::Headers;
        break;
      }
      case State::Headers: {
        std::size_t end = pending.substr(0, 2) == "\r\n" ? 0 : find(pending, "\r\n\r\n");
        if (end == std::string_view::npos) {
          if (pending.size() > kMaxHeaderSize) state_ = State::Failed;
          return consumed;
        }
        if (end > kMaxHeaderSize || !parseHeaders(pending.substr(0, end))) {
          state_ = State::Failed;
          return consumed;
        }
        consumed += end == 0 ? 2 : end + 4;
        state_ = State::Body;
        delegate_.processStartOfPartWithHeader(header_);
        break;
      }
      case State::Done:
        return input.size();
      case State::Failed:
        return consumed;
    }
  }
}

bool MultipartParser::parseHeaders(std::string_view block) {
  header_ = {};
  while (!block.empty()) {
    std::size_t eol = block.find("\r\n");
    std::string_view line = block.substr(0, eol);
    block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    header_.fields.add(std::string(trimmedBlanks(line.substr(0, colon))), std::string(trimmedBlanks(line.substr(colon + 1))));
  }
  return true;
}

std::optional<std::string> multipartBoundaryFromContentType(std::string_view contentType) {
  auto parameters = headerParameters(contentType);
  if (parameters.empty() || parameters.front().first != "multipart/form-data" || !parameters.front().second.empty())
    return std::nullopt;
  for (std::size_t i = 1; i < parameters.size(); ++i) {
    const auto& [name, value] = parameters[i];
    if (name != "boundary") continue;
    if (value.empty() || value.size() > 70 || value.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace http

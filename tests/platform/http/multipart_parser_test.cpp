/*
 * Feeds multipart bodies to http::MultipartParser in pieces through appendData and records what it
 * reports to its delegate. Recorder turns each part into three strings: its start with name,
 * filename and content type, its content merged across pieces, and its end. One test requires the
 * same events however the body is cut. The other requires malformed bodies to fail before any part
 * is reported, and a truncated body to stay open.
 */
#include <gtest/gtest.h>

#include "platform/http/multipart_parser.h"

namespace {

// Writes down what the parser reports, merging the content pieces of each part.
struct Recorder : http::MultipartParserDelegate {
  std::vector<std::string> events;
  // Pushes the start line and then an empty string, which processContent appends onto. A part with
  // no content still leaves "" in the list.
  void processStartOfPartWithHeader(const http::MultipartPartHeader& header) override {
    events.push_back("start name=" + header.dispositionParameter("name").value_or("-") +
                     " filename=" + header.dispositionParameter("filename").value_or("-") +
                     " type=" + header.fields.value("content-type").value_or("-"));
    events.push_back("");
  }
  void processContent(std::string_view data, const http::MultipartPartHeader&) override { events.back().append(data); }
  void processEndOfPartWithHeader(const http::MultipartPartHeader& header) override {
    events.push_back("end " + header.dispositionParameter("name").value_or("-"));
  }
};

// The content holds what nearly is a boundary, a line break at a piece's edge and an empty part.
const std::string kBody =
    "preamble to be ignored\r\n"
    "--XyZ12\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
    "--XyZ12  \r\nContent-Disposition: form-data; filename=\"a;b.chm\"; name=\"file3\"\r\nContent-Type: application/x-chm\r\n\r\n"
    "line\r\n--XyZ1Q\r\n-\r\n--\r\n\r\n"
    "--XyZ12\r\nContent-Disposition: form-data; name=\"file-1\"; filename=\"\"\r\n\r\n"
    "\r\n--XyZ12--\r\nepilogue --XyZ12\r\n";

// A part's content ends before the CRLF that precedes the next delimiter, so "hello\r\n--XyZ12"
// gives "hello". A filename given as "" reads as empty, while a missing filename or type reads as
// "-". The preamble and epilogue produce no events.
const std::vector<std::string> kEvents{"start name=note filename=- type=-",
                                       "hello",
                                       "end note",
                                       "start name=file3 filename=a;b.chm type=application/x-chm",
                                       "line\r\n--XyZ1Q\r\n-\r\n--\r\n",
                                       "end file3",
                                       "start name=file-1 filename= type=-",
                                       "",
                                       "end file-1"};

}  // namespace

TEST(MultipartParser, ReportsTheSamePartsHoweverTheBodyIsCut) {
  // Pieces of the whole body, 1, 2, 7 and 10 bytes cut the delimiters and the CRLFs in many
  // different places.
  for (std::size_t piece : {kBody.size(), std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(10)}) {
    Recorder recorder;
    http::MultipartParser parser("XyZ12", recorder);
    // substr clamps the last piece to whatever bytes are left.
    for (std::size_t i = 0; i < kBody.size(); i += piece) EXPECT_TRUE(parser.appendData(std::string_view(kBody).substr(i, piece)));
    EXPECT_TRUE(parser.isFinished()) << piece;
    EXPECT_EQ(recorder.events, kEvents) << "pieces of " << piece;
  }
  // Every single cut.
  for (std::size_t cut = 0; cut <= kBody.size(); ++cut) {
    Recorder recorder;
    http::MultipartParser parser("XyZ12", recorder);
    // Cuts at 0 and at the body's size make one of the two appends empty.
    parser.appendData(std::string_view(kBody).substr(0, cut));
    parser.appendData(std::string_view(kBody).substr(cut));
    EXPECT_EQ(recorder.events, kEvents) << "cut at " << cut;
  }
}

TEST(MultipartParser, MalformedAndTruncatedBodiesStopOrStayOpen) {
  Recorder recorder;
  http::MultipartParser truncated("XyZ12", recorder);
  // The body stops inside a part's content, so the parser neither finishes nor fails and waits for
  // more.
  truncated.appendData("--XyZ12\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.chm\"\r\n\r\npart of it");
  EXPECT_FALSE(truncated.isFinished());
  EXPECT_FALSE(truncated.hasFailed());

  // The three bodies are junk right after a boundary, a header line with no colon, and a header
  // that reaches kMaxHeaderSize.
  for (const std::string& body : {std::string("--XyZ12garbage\r\n\r\n"), std::string("--XyZ12\r\nno colon here\r\n\r\nx"),
                                  "--XyZ12\r\nX-Long: " + std::string(http::MultipartParser::kMaxHeaderSize, 'a')}) {
    Recorder r;
    http::MultipartParser parser("XyZ12", r);
    EXPECT_FALSE(parser.appendData(body)) << body.substr(0, 30);
    EXPECT_TRUE(parser.hasFailed());
    // Each fails before any part start is reported.
    EXPECT_TRUE(r.events.empty());
  }
}

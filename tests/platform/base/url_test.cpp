/*
 * Checks base::URL parsing, percent-encoding and path helpers. URLWithString returns an empty
 * optional for text it refuses, such as raw spaces, bad or short escapes, a second '#', raw
 * non-ASCII bytes or a non-numeric port. Any text it accepts comes back unchanged from
 * absoluteString. URLWithWebEngineString first percent-encodes what would be refused, then parses.
 * host() and path() decode escapes; percentEncodedHost() and percentEncodedPath() do not.
 */
#include <gtest/gtest.h>

#include "platform/base/url.h"

using base::URL;
using base::URLCharacterSet;

TEST(URL, ParsesComponentsAndKeepsHostCase) {
  auto url = URL::URLWithString("tomelet://AbC%2F1/dir/a%20b.htm?x=1&y=2#Sec%201");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "tomelet");
  EXPECT_EQ(url->percentEncodedHost(), "AbC%2F1");
  // Only the decoded host turns %2F into '/'; the letter case of "AbC" is kept either way.
  EXPECT_EQ(url->host(), "AbC/1");
  EXPECT_EQ(url->path(), "/dir/a b.htm");
  EXPECT_EQ(url->percentEncodedPath(), "/dir/a%20b.htm");
  EXPECT_EQ(url->query(), "x=1&y=2");
  // The fragment, like the query, is returned still percent-encoded.
  EXPECT_EQ(url->fragment(), "Sec%201");
  EXPECT_EQ(url->absoluteString(), "tomelet://AbC%2F1/dir/a%20b.htm?x=1&y=2#Sec%201");
}

TEST(URL, TableOfParses) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    const char* path;
    int port;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/upload-file", true, "127.0.0.1", "/upload-file", 8080},
      {"file:///home/a/Book.chm", true, "", "/home/a/Book.chm", -1},
      {"tomelet://404", true, "404", "", -1},
      {"mailto:someone", true, "", "someone", -1},
      {"relative/page.htm", true, "", "relative/page.htm", -1},
      {"http://host/a b", false, "", "", -1},
      {"http://host/%zz", false, "", "", -1},
      {"http://host/%4", false, "", "", -1},
      {"http://host/a#b#c", false, "", "", -1},
      {"http://host/\xC3\xA9", false, "", "", -1},
      {"http://host:80x/", false, "", "", -1},
      {"http://[::1]:9/x", true, "[::1]", "/x", 9},
  };
  for (const auto& c : cases) {
    auto url = URL::URLWithString(c.text);
    ASSERT_EQ(url.has_value(), c.valid) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    // port() is optional; the table uses -1 for a URL with no port.
    EXPECT_EQ(url->port().value_or(-1), c.port) << c.text;
    EXPECT_EQ(url->absoluteString(), c.text);
  }
}

// What a web engine hands over as written by a page: what URLWithString refuses is encoded first, and
// reads back as the page wrote it.
TEST(URL, URLsAsAWebEngineWritesThem) {
  // A '%' not followed by two hex digits becomes %25 and a second '#' becomes %23, while an escape
  // that is already valid, such as %2F, is kept as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"tomelet://id/100%.htm", "tomelet://id/100%25.htm"},
      {"tomelet://id/50%off.png", "tomelet://id/50%25off.png"},
      {"tomelet://id/a|b.png", "tomelet://id/a%7Cb.png"},
      {"tomelet://id/a%20b.htm#x#y", "tomelet://id/a%20b.htm#x%23y"},
      {"tomelet://id/\xC3\xA9 ^{}.htm", "tomelet://id/%C3%A9%20%5E%7B%7D.htm"},
      {"tomelet://id/ok%2F.htm?q=1", "tomelet://id/ok%2F.htm?q=1"},
      {"tomelet://id/%4", "tomelet://id/%254"},
  };
  for (const auto& [written, parsed] : cases) {
    auto url = URL::URLWithWebEngineString(written);
    ASSERT_TRUE(url) << written;
    EXPECT_EQ(url->absoluteString(), parsed);
  }
  // path() decodes the added %25, so the page's own text "100%" reads back.
  EXPECT_EQ(URL::URLWithWebEngineString("tomelet://id/100%.htm")->path(), "/100%.htm");
  EXPECT_FALSE(URL::URLWithWebEngineString("http://host:80x/"));
}

TEST(URL, PercentEncodingByAllowedSet) {
  const std::string all = " \"#%/:;<>?@[\\]^`{|}~!$&'()*+,=é";
  // Path leaves '/', ':', '@' and the sub-delimiters raw but encodes ';' and '?'. Query also
  // leaves ';' and '?' raw. Host leaves '[', ']', ':' and ';' raw but encodes '/', '?' and '@'.
  // Non-ASCII is always encoded as its UTF-8 bytes.
  EXPECT_EQ(base::percentEncode(all, URLCharacterSet::Path),
            "%20%22%23%25/:%3B%3C%3E%3F@%5B%5C%5D%5E%60%7B%7C%7D~!$&'()*+,=%C3%A9");
  EXPECT_EQ(base::percentEncode(all, URLCharacterSet::Query),
            "%20%22%23%25/:;%3C%3E?@%5B%5C%5D%5E%60%7B%7C%7D~!$&'()*+,=%C3%A9");
  EXPECT_EQ(base::percentEncode(all, URLCharacterSet::Host),
            "%20%22%23%25%2F:;%3C%3E%3F%40[%5C]%5E%60%7B%7C%7D~!$&'()*+,=%C3%A9");
}

TEST(URL, PercentDecodingFailsOnBadEscapes) {
  EXPECT_EQ(base::percentDecode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(base::percentDecode("%C3%A9"), "é");
  EXPECT_FALSE(base::percentDecode("%"));
  EXPECT_FALSE(base::percentDecode("%2"));
  EXPECT_FALSE(base::percentDecode("%g0"));
  // %FF decodes to a byte that is not valid UTF-8, so decoding yields nothing rather than the raw
  // byte.
  EXPECT_FALSE(base::percentDecode("%FF"));  // not UTF-8
}

TEST(URL, FileURLsAndPathOperations) {
  URL url = URL::fileURLWithPath("/tmp/My Books/a#1.chm");
  // '#' in a file name must become %23, or it would start a fragment.
  EXPECT_EQ(url.absoluteString(), "file:///tmp/My%20Books/a%231.chm");
  EXPECT_TRUE(url.isFileURL());
  EXPECT_EQ(url.path(), "/tmp/My Books/a#1.chm");
  EXPECT_EQ(url.lastPathComponent(), "a#1.chm");
  EXPECT_EQ(url.pathExtension(), "chm");
  // Deleting the last component keeps the trailing slash, so appending a component next gives a
  // correct path.
  EXPECT_EQ(url.URLByDeletingLastPathComponent().absoluteString(), "file:///tmp/My%20Books/");
  EXPECT_EQ(url.URLByDeletingLastPathComponent().URLByAppendingPathComponent("b c.epub").path(), "/tmp/My Books/b c.epub");
  // Standardizing drops "." segments, resolves "b/.." and collapses the double slash.
  EXPECT_EQ(URL::URLWithString("file:///a/./b/../c//d")->URLByStandardizingPath().absoluteString(), "file:///a/c/d");
}

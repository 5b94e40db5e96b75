/*
 * Checks how collectionOrderForFieldName reads a collection order from a file field's name: a
 * signed number straight after "file", with trailing characters ignored, and -1 when no number
 * follows or the number does not fit in int64.
 */
#include <gtest/gtest.h>

#include "filelib/wpjfm_http_connection.h"

TEST(WPJFMHTTPConnection, CollectionOrderFromTheFileFieldName) {
  struct Case {
    const char* name;
    std::int64_t order;
  };
  // INT64_MAX is the largest order read; one past it, like the overlong negative, gives -1 rather
  // than a wrapped value.
  for (const Case& c : std::vector<Case>{{"file3", 3},
                                         {"file0", 0},
                                         {"file-1", -1},
                                         {"file-7", -7},
                                         {"myfile12x", 12},
                                         {"file", -1},
                                         {"file-", -1},
                                         {"filex file4", 4},
                                         {"note", -1},
                                         {"", -1},
                                         {"file9223372036854775807", INT64_MAX},
                                         {"file9223372036854775808", -1},
                                         {"file-99999999999999999999", -1}})
    EXPECT_EQ(WPJFMHTTPConnection::collectionOrderForFieldName(c.name), c.order) << c.name;
}

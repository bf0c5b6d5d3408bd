// Checks a reader that takes plain JSON in one pass against the reading of
// the JSON library's document of the same texts: for each case, whether the
// one-pass reader takes the text, that it then gives what the document
// gives, and that the combined reader always gives what the document gives.
// A reading is compared through describe, a text of every field it holds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

struct TOnePassCase {
  std::string text;
  bool onePass;  // the one-pass reader takes it
};

template <typename Reply, size_t N, typename Plain, typename Document, typename Combined, typename Describe>
void ExpectOnePassReadsAsDocument(const TOnePassCase (&cases)[N], Plain plain, Document document, Combined combined,
                                  Describe describe) {
  for (const TOnePassCase& c : cases) {
    const std::string expected = describe(document(c.text));
    Reply read;
    const bool taken = plain(c.text, read);
    EXPECT_EQ(taken, c.onePass) << c.text;
    if (taken) {
      EXPECT_EQ(describe(read), expected) << c.text;
    }
    EXPECT_EQ(describe(combined(c.text)), expected) << c.text;
  }
}

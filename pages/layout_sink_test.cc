// Tests of the byte sink that lays a printer stream out as it is written.
#include "pages/layout_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pages/text_view.h"

namespace pages {
namespace {

// Three pages: a symbol-set selection, an escape sequence the text page skips, an overprinted
// cell, and a stream that ends inside an escape sequence.
const std::string kStream =
    "\x1b(10Uone \xae\r\n\x1b&l0O<\x08\xc4\ftwo\r\n\fthree\x1b(1";

// The pages' texts, as the sink hands them on.
struct Collected {
  std::vector<std::string> texts;
  StreamStats stats;
};

Collected layOut(size_t pieceSize, size_t writeSize) {
  Collected out;
  LayoutSink sink(geometryFor(Paper::A4),
                  [&out](const Page& page) { out.texts.push_back(pageText(page)); }, pieceSize);
  for (size_t at = 0; at < kStream.size(); at += writeSize)
    sink.write(std::string_view(kStream).substr(at, writeSize));
  out.stats = sink.finish();
  return out;
}

// However the stream comes and however much is held, the pages and the figures are those of the
// whole stream laid out at once.
TEST(LayoutSink, PagesAreTheWholeStreamsInWritesOfAnySize) {
  Collected whole;
  whole.stats = layoutBytes({reinterpret_cast<const uint8_t*>(kStream.data()), kStream.size()},
                            geometryFor(Paper::A4),
                            [&whole](const Page& page) { whole.texts.push_back(pageText(page)); });
  // A form feed keeps the column: "two" starts where the overprinted cell left it.
  ASSERT_EQ(whole.texts,
            (std::vector<std::string>{"one \u00ab\n\u2190\n", " two\n", "three\n"}));
  // Columns: bytes held before they are laid out, bytes a write.
  struct Row {
    size_t pieceSize;
    size_t writeSize;
  };
  constexpr Row kRows[] = {{0, 1}, {0, 3}, {0, 1000}, {7, 1}, {7, 5}, {64 * 1024, 2}};
  static_assert(std::size(kRows) == 6);
  for (const Row& row : kRows) {
    SCOPED_TRACE("held " + std::to_string(row.pieceSize) + ", writes of " +
                 std::to_string(row.writeSize));
    const Collected got = layOut(row.pieceSize, row.writeSize);
    EXPECT_EQ(got.texts, whole.texts);
    EXPECT_EQ(got.stats.bytes, kStream.size());
    EXPECT_EQ(got.stats.pages, 3);
    EXPECT_EQ(got.stats.commands, whole.stats.commands);
    EXPECT_EQ(got.stats.skipped, 1u);
    EXPECT_TRUE(got.stats.truncated);
  }
}

// A page goes on in the write that ends it, unless the bytes are held; the last one at the end.
TEST(LayoutSink, PageGoesOnInTheWriteThatEndsIt) {
  for (const size_t pieceSize : {size_t{0}, size_t{100}}) {
    int pages = 0;
    LayoutSink sink(geometryFor(Paper::A4), [&pages](const Page&) { ++pages; }, pieceSize);
    sink.write("first\f");
    EXPECT_EQ(pages, pieceSize == 0 ? 1 : 0) << pieceSize;
    sink.write("second");
    EXPECT_EQ(sink.finish().pages, 2);
    EXPECT_EQ(pages, 2) << pieceSize;
  }
}

}  // namespace
}  // namespace pages

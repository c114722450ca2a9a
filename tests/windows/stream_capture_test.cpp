// A stream caught in a pipe (platform/windows/stream_capture_windows.cpp), as quillan.exe
// catches its standard streams when it is started without any, here on a
// stream of the test's own: what is written reaches the reader at once,
// nothing else holds the pipe open, and closing the stream ends the reader
// with every line in its text.

#include "platform/windows/stream_capture_windows.h"

#include <gtest/gtest.h>
#include <io.h>

#include <set>
#include <string>

namespace {

// The C runtime's descriptors open now, among the first 64.
std::set<int> openDescriptors() {
  std::set<int> open;
  for (int descriptor = 0; descriptor < 64; ++descriptor) {
    if (_get_osfhandle(descriptor) != -1) {
      open.insert(descriptor);
    }
  }
  return open;
}

// Set by the reader's thread when a whole line has come.
HANDLE lineCame = CreateEventW(nullptr, TRUE, FALSE, nullptr);

void onLines(const std::string& text, size_t from) {
  if (text.find('\n', from) != std::string::npos) {
    SetEvent(lineCame);
  }
}

TEST(StreamCapture, ALineReachesTheReaderAsItIsWritten) {
  FILE* stream = std::fopen("NUL", "w");
  ASSERT_NE(stream, nullptr);
  StreamCapture c;
  c.onLines = onLines;
  ResetEvent(lineCame);
  ASSERT_TRUE(captureStream(stream, _fileno(stream), c));
  // As the window library's descriptions are written; the C runtime's
  // printf hands its text on at once whatever the buffering, fputs not.
  std::fputs("one line\n", stream);
  EXPECT_EQ(WaitForSingleObject(lineCame, 60000), WAIT_OBJECT_0)  // ms
      << "the line is held in the stream's buffer";
  endCapture(stream, c);
  EXPECT_EQ(c.text, "one line\r\n");  // a text-mode pipe
}

TEST(StreamCapture, LeavesNoOtherDescriptorOnThePipe) {
  FILE* stream = std::fopen("NUL", "w");
  ASSERT_NE(stream, nullptr);
  const std::set<int> before = openDescriptors();
  StreamCapture c;
  ASSERT_TRUE(captureStream(stream, _fileno(stream), c));
  EXPECT_EQ(openDescriptors(), before);
  endCapture(stream, c);
}

TEST(StreamCapture, ClosingTheStreamEndsTheReaderWithEveryLine) {
  FILE* stream = std::fopen("NUL", "w");
  ASSERT_NE(stream, nullptr);
  StreamCapture c;
  ASSERT_TRUE(captureStream(stream, _fileno(stream), c));
  std::string written;
  for (int line = 0; line < 2000; ++line) {
    const std::string text = "line " + std::to_string(line) + "\n";
    std::fputs(text.c_str(), stream);
    written += "line " + std::to_string(line) + "\r\n";
  }
  endCapture(stream, c);
  EXPECT_EQ(WaitForSingleObject(c.reader, 0), WAIT_OBJECT_0)
      << "the reader is still waiting for the end of the pipe";
  EXPECT_EQ(c.text.size(), written.size());
  EXPECT_EQ(c.text, written);
}

}  // namespace

#include "platform/windows/stream_capture_windows.h"

#include <fcntl.h>
#include <io.h>

namespace {

DWORD WINAPI drain(void* capture) {
  StreamCapture& c = *static_cast<StreamCapture*>(capture);
  char buffer[4096];
  DWORD read = 0;
  size_t from = 0;  // where the first line not yet given to onLines starts
  while (ReadFile(c.readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    c.text.append(buffer, read);
    if (c.onLines != nullptr) {
      c.onLines(c.text, from);
      const size_t lastLineEnd = c.text.rfind('\n');
      from = lastLineEnd == std::string::npos ? from : lastLineEnd + 1;
    }
  }
  return 0;
}

}  // namespace

bool captureStream(FILE* stream, int descriptor, StreamCapture& c) {
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&c.readEnd, &writeEnd, nullptr, 0)) {
    return false;
  }
  const int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
  if (pipe < 0) {
    CloseHandle(writeEnd);
    return false;
  }
  const bool moved = _dup2(pipe, descriptor) == 0;
  _close(pipe);  // the descriptor holds a handle of its own now
  if (!moved) {
    return false;
  }
  // A GUI program's standard streams start on no descriptor, and the C
  // runtime does not reopen such a stream: it is pointed at its descriptor,
  // so that the stream and the descriptor are one, closed once.
  stream->_file = descriptor;
  // Unbuffered: each line reaches the reader as it is written.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  c.reader = CreateThread(nullptr, 0, drain, &c, 0, nullptr);
  return c.reader != nullptr;
}

void endCapture(FILE* stream, StreamCapture& c) {
  std::fclose(stream);
  if (c.reader != nullptr) {
    WaitForSingleObject(c.reader, 5000);  // ms
  }
}

// Where quillan.exe's console lines go when nobody can read them. quillan.exe
// is a GUI-subsystem program, so Explorer opens no console window for it
// (quillan-console.exe, the console-subsystem twin, is the one to start from
// a terminal). Started from Explorer or a shortcut it has no standard output
// or error at all, and the lines that explain a failure would be lost: here
// they are caught in pipes before main runs, and shown in message boxes.
// - The missing-shader line (the run goes on, with an empty field): a warning
//   box at once, which does not hold up the frames.
// - Anything on standard error (the window library's descriptions, the
//   loader's failure): one error box when the process ends, which is when a
//   failed start-up leaves.
// A quillan.exe whose output is redirected to a file or a pipe keeps it.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The missing-shader line's start, as the shader loader prints it.
constexpr char kMissingShaderLine[] = "Impossible to open ";

struct Capture {
  HANDLE readEnd = nullptr;
  HANDLE reader = nullptr;  // the thread that drains readEnd into text
  std::string text;
};

Capture output;  // standard output
Capture errors;  // standard error

// Whether the process was given a usable standard handle: a console, a file
// or a pipe. A GUI program started from Explorer has none.
bool hasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

DWORD WINAPI showMissingShader(void* text) {
  MessageBoxA(nullptr, static_cast<std::string*>(text)->c_str(), "Quillan - missing shader file",
              MB_OK | MB_ICONWARNING);
  delete static_cast<std::string*>(text);
  return 0;
}

// Shows each missing-shader line in a box of its own thread, so that the
// frame loop runs on while the box is open; the box goes when the process
// does.
void showMissingShaderLines(const std::string& text, size_t from) {
  size_t start = text.find(kMissingShaderLine, from);
  while (start != std::string::npos) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      return;  // the rest of the line is still to come
    }
    auto* line = new std::string(text.substr(start, end - start) +
                                 "\n\nQuillan reads its shaders from the Shaders folder "
                                 "of the folder it is started in.");
    const HANDLE thread = CreateThread(nullptr, 0, showMissingShader, line, 0, nullptr);
    if (thread == nullptr) {
      delete line;
    } else {
      CloseHandle(thread);
    }
    start = text.find(kMissingShaderLine, end);
  }
}

DWORD WINAPI drain(void* capture) {
  Capture& c = *static_cast<Capture*>(capture);
  char buffer[4096];
  DWORD read = 0;
  size_t shown = 0;  // where the next missing-shader line is looked for
  while (ReadFile(c.readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    c.text.append(buffer, read);
    if (&c == &output) {
      showMissingShaderLines(c.text, shown);
      const size_t lastLineEnd = c.text.rfind('\n');
      shown = lastLineEnd == std::string::npos ? shown : lastLineEnd + 1;
    }
  }
  return 0;
}

// Points the C runtime's stream at a new pipe whose read end a thread of
// its own drains into the capture.
void capture(FILE* stream, Capture& c) {
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&c.readEnd, &writeEnd, nullptr, 0)) {
    return;
  }
  const int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
  FILE* const pipeStream = pipe < 0 ? nullptr : _fdopen(pipe, "w");
  if (pipeStream == nullptr) {
    return;
  }
  // A GUI program's streams start on no descriptor at all, and the C
  // runtime cannot reopen such a stream: the pipe's stream is copied into
  // it, as the runtime's own documentation once showed for a console.
  *stream = *pipeStream;
  // Unbuffered: each line reaches the reader as it is written.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  c.reader = CreateThread(nullptr, 0, drain, &c, 0, nullptr);
}

// Runs last at exit: closing the streams ends the readers' pipes.
void showErrorsAtExit() {
  std::fflush(stdout);
  std::fflush(stderr);
  _close(_fileno(stdout));
  _close(_fileno(stderr));
  for (Capture* c : {&output, &errors}) {
    if (c->reader != nullptr) {
      WaitForSingleObject(c->reader, 5000);  // ms
    }
  }
  if (!errors.text.empty()) {
    MessageBoxA(nullptr, errors.text.c_str(), "Quillan - error", MB_OK | MB_ICONERROR);
  }
}

// Before main, while the process has one thread: catches the streams of a
// process started without any.
const bool captured = [] {
  if (hasStandardHandle(STD_OUTPUT_HANDLE) || hasStandardHandle(STD_ERROR_HANDLE)) {
    return false;
  }
  capture(stdout, output);
  capture(stderr, errors);
  std::atexit(showErrorsAtExit);
  return true;
}();

}  // namespace

// Where quillan.exe's console lines go when nobody can read them. quillan.exe
// is a GUI-subsystem program, so Explorer opens no console window for it
// (quillan-console.exe, the console-subsystem twin, is the one to start from
// a terminal). Started from Explorer or a shortcut it has no standard output
// or error at all, and the lines that explain a failure would be lost: here
// they are caught in pipes before main runs, and shown in message boxes.
// - The missing-shader line (the run goes on without its figures): a warning
//   box at once, which does not hold up the frames. It names the folder the
//   shaders were looked for in and how to start the program so it finds them;
//   once it is closed the program's window has the keyboard again.
// - Anything on standard error (the window library's descriptions, the
//   loader's failure): one error box when the process ends, which is when a
//   failed start-up leaves, with a hint at the graphics driver.
// A quillan.exe with a standard stream of its own (a console, a file, a
// pipe: `quillan.exe > log.txt`) keeps its lines there and shows no box.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows/stream_capture_windows.h"

namespace {

// The missing-shader line's start, as the shader loader prints it.
constexpr char kMissingShaderLine[] = "Impossible to open ";

StreamCapture output;  // standard output
StreamCapture errors;  // standard error

DWORD mainThread = 0;  // the thread that makes the program's window

// Whether the process was given a usable standard handle: a console, a file
// or a pipe. A GUI program started from Explorer has none.
bool hasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Text in the C runtime's narrow encoding (the active code page), as wide
// text for the boxes.
std::wstring wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

std::wstring currentFolder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(length, L'\0');
  folder.resize(GetCurrentDirectoryW(length, folder.data()));
  return folder;
}

// The missing-shader box's text: the loader's line as it is, the folder the
// shaders were looked for in, and how to start the program so it finds them.
std::wstring missingShaderText(const std::string& line, const std::wstring& folder) {
  return wide(line) + L"\n\nQuillan looked for its shaders in:\n" + folder +
         L"\\Shaders\n\nStart quillan.exe from its own folder: double-click it there. A "
         L"shortcut to it needs that folder as its \"Start in\" folder. README.txt there says "
         L"more.";
}

// The error box's text: what the program wrote to standard error and, since
// what fails there is the window or its OpenGL context, what to do about it.
std::wstring errorText(const std::string& text) {
  return wide(text) +
         L"\n\nThe graphics driver gives no suitable OpenGL (3.3 or newer). Update the graphics "
         L"driver. In a virtual machine, turn on 3D acceleration.";
}

BOOL CALLBACK activateVisibleWindow(HWND window, LPARAM /*unused*/) {
  if (!IsWindowVisible(window)) {
    return TRUE;
  }
  SetForegroundWindow(window);
  return FALSE;  // the first one is the program's window
}

DWORD WINAPI showMissingShader(void* text) {
  MessageBoxW(nullptr, static_cast<std::wstring*>(text)->c_str(), L"Quillan - missing shader file",
              MB_OK | MB_ICONWARNING);
  delete static_cast<std::wstring*>(text);
  // The box took the keyboard when it opened: the window, which reads the
  // keys, gets it back.
  EnumThreadWindows(mainThread, activateVisibleWindow, 0);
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
    // The pipe is in text mode: the line ends with CR LF.
    const size_t length = end > start && text[end - 1] == '\r' ? end - 1 - start : end - start;
    auto* line = new std::wstring(missingShaderText(text.substr(start, length), currentFolder()));
    const HANDLE thread = CreateThread(nullptr, 0, showMissingShader, line, 0, nullptr);
    if (thread == nullptr) {
      delete line;
    } else {
      CloseHandle(thread);
    }
    start = text.find(kMissingShaderLine, end);
  }
}

// Runs last at exit: closing the streams ends the readers' pipes. The C
// runtime leaves a closed stream alone at its own exit.
void showErrorsAtExit() {
  endCapture(stdout, output);
  endCapture(stderr, errors);
  if (!errors.text.empty()) {
    MessageBoxW(nullptr, errorText(errors.text).c_str(), L"Quillan - error", MB_OK | MB_ICONERROR);
  }
}

// Before main, while the process has one thread: catches the streams of a
// process started without any.
const bool captured = [] {
  if (hasStandardHandle(STD_OUTPUT_HANDLE) || hasStandardHandle(STD_ERROR_HANDLE)) {
    return false;
  }
  mainThread = GetCurrentThreadId();
  output.onLines = showMissingShaderLines;
  captureStream(stdout, 1, output);
  captureStream(stderr, 2, errors);
  std::atexit(showErrorsAtExit);
  return true;
}();

}  // namespace

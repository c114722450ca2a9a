#pragma once

// A standard stream caught in a pipe, for a Windows program started without
// one (platform/windows/console_windows.cpp): what is written to the stream comes out
// of the pipe into text, in a thread of its own.

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

struct StreamCapture {
  HANDLE readEnd = nullptr;
  HANDLE reader = nullptr;  // the thread that drains readEnd into text
  std::string text;
  // When set, called in the reader's thread after each read, with the text
  // so far and where the first line it has not yet been given starts.
  void (*onLines)(const std::string& text, size_t from) = nullptr;
};

// Makes the stream's descriptor the write end of a new pipe, in text mode
// and unbuffered, whose read end a thread of its own drains into `c`.
// Whether it did.
bool captureStream(FILE* stream, int descriptor, StreamCapture& c);

// Closes the stream, which closes the pipe's write end, and waits up to 5 s
// for the reader to drain the rest and end: then `c.text` holds everything
// written to the stream.
void endCapture(FILE* stream, StreamCapture& c);

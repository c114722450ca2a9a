#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The bytes of the regular file at `path`, as many as it held when it was
// opened; nothing when there is no such file, when the path names anything
// else (a directory, a pipe, a device, a socket), when the file held more
// than maxBytes at opening or when reading fails. Never blocks, whatever
// the path names, never reads more than the file's size at opening,
// however fast another program appends to it, and never holds more than
// maxBytes. Each platform has its own, as platform/.../regular_file_<platform>.cpp.
std::optional<std::string> readRegularFile(const char* path, std::size_t maxBytes);

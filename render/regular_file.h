#pragma once

#include <optional>
#include <string>

// The bytes of the regular file at `path`, as many as it held when it was
// opened; nothing when there is no such file, when the path names anything
// else (a directory, a pipe, a device, a socket) or when reading fails.
// Never blocks, whatever the path names, and never reads more than the
// file's size at opening, however fast another program appends to it. Each
// platform has its own, in render/regular_file_<platform>.cpp.
std::optional<std::string> readRegularFile(const char* path);

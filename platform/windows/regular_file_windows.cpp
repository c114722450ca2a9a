#include "render/regular_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

std::optional<std::string> readRegularFile(const char* path, size_t maxBytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Text mode, as the C runtime reads text: CRLF line ends become LF, so
  // the bytes read may be fewer than the file's size.
  if (error || size > maxBytes) {
    return std::nullopt;  // nothing is allocated for a file too large
  }
  std::ifstream file(path);
  if (!file.is_open()) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  if (file.bad()) {
    return std::nullopt;
  }
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

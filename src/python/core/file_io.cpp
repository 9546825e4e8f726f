#include "python/core/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::python {

std::string os_error_message(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::expected<void, FileError> write_whole_file(std::string_view path, const void* data, std::size_t size) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(FileError{std::nullopt, "file name contained an unexpected NUL byte"});
  }
  const std::string path_text(path);
  int fd = -1;
  do {
    fd = ::open(path_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    return std::unexpected(FileError{error, os_error_message(error)});
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(FileError{error, os_error_message(error)});
    }
    if (n == 0) {
      ::close(fd);
      return std::unexpected(FileError{std::nullopt, "failed to write whole buffer"});
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    return std::unexpected(FileError{error, os_error_message(error)});
  }
  return {};
}

}  // namespace velmora::python

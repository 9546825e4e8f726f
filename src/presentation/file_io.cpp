#include "presentation/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace velmora::presentation {

std::string os_error_message(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

constexpr std::string_view nul_in_name = "file name contained an unexpected NUL byte";

FileError last_error() {
  const int error = errno;
  return FileError{error, os_error_message(error)};
}

// Writes every byte, retrying interrupted writes; a write that takes nothing
// fails.
std::expected<void, FileError> write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return std::unexpected(FileError{std::nullopt, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The file a path names once symlinks are followed; the path itself when it
// is no symlink or when the link's target cannot be resolved any further.
std::string replaced_file(const std::string& path) {
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string out(resolved);
    std::free(resolved);
    return out;
  }
  // A dangling link: the file it names is created.
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n <= 0) return path;
  target.resize(static_cast<std::size_t>(n));
  if (target.front() == '/') return target;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, ReadFailure> read_whole_file(std::string_view path, std::uint64_t cap) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(ReadFailure{FileError{std::nullopt, std::string(nul_in_name)}});
  }
  const std::string path_text(path);
  int fd = -1;
  do {
    fd = ::open(path_text.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(ReadFailure{last_error()});
  struct stat info{};
  std::uint64_t expected = 0;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) expected = static_cast<std::uint64_t>(info.st_size);
  std::vector<std::uint8_t> bytes;
  bytes.resize(static_cast<std::size_t>(std::min(expected, cap) + 1));
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (filled > cap) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{filled} * 2, cap + 1)));
    }
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailure failure{last_error()};
      ::close(fd);
      return std::unexpected(std::move(failure));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (filled > cap) return std::unexpected(ReadFailure{FileError{}, true});
  bytes.resize(filled);
  return bytes;
}

std::expected<void, FileError> replace_whole_file(std::string_view path, const void* data, std::size_t size) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(FileError{std::nullopt, std::string(nul_in_name)});
  }
  const std::string target = replaced_file(std::string(path));
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temporary = target + ".velmora-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return std::unexpected(last_error());
  }
  auto written = write_all(fd, data, size);
  if (written && exists && ::fchmod(fd, existing.st_mode & 07777) != 0) written = std::unexpected(last_error());
  if (written && ::fsync(fd) != 0) written = std::unexpected(last_error());
  if (::close(fd) != 0 && written && errno != EINTR) written = std::unexpected(last_error());
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = std::unexpected(last_error());
  if (!written) ::unlink(temporary.c_str());
  return written;
}

std::expected<void, FileError> write_whole_file(std::string_view path, const void* data, std::size_t size) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(FileError{std::nullopt, std::string(nul_in_name)});
  }
  const std::string path_text(path);
  int fd = -1;
  do {
    fd = ::open(path_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  auto written = write_all(fd, data, size);
  if (::close(fd) != 0 && written && errno != EINTR) written = std::unexpected(last_error());
  return written;
}

}  // namespace velmora::presentation

#pragma once
// Whole-file reading and writing for opening a deck from a path, saving one
// to a path and the value objects' write methods. Plain system calls, safe to
// run without the interpreter lock; a failure carries the operating system's
// error number and its text.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::presentation {

struct FileError {
  std::optional<int> error_number;  // the operating system's errno, when there is one
  std::string message;              // "No such file or directory (os error 2)"
};

// Creates or truncates the file (permission bits 0666 before the umask) and
// writes every byte, retrying interrupted writes.
std::expected<void, FileError> write_whole_file(std::string_view path, const void* data, std::size_t size);

// Reads at most `cap` bytes of a file whose bytes all fit, growing the buffer
// from the size its metadata reports; a longer (or endless) file stops the
// read after cap + 1 bytes with `too_large` set.
struct ReadFailure {
  FileError error;
  bool too_large = false;
};
std::expected<std::vector<std::uint8_t>, ReadFailure> read_whole_file(std::string_view path, std::uint64_t cap);

// Writes the bytes to a new file beside the target and renames it over the
// target once they are all written, so a failure leaves the target as it
// was. An existing target keeps its permission bits; a symlink keeps
// pointing at the file it names, which is the one replaced.
std::expected<void, FileError> replace_whole_file(std::string_view path, const void* data, std::size_t size);

// "{description} (os error {number})"
std::string os_error_message(int error_number);

}  // namespace velmora::presentation

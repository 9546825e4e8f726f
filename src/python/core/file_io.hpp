#pragma once
// Writing a whole file for the `write` methods of the value classes. Runs
// without the interpreter lock, so it touches no Python object; a failure
// carries what Python's OSError is built from.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::python {

struct FileError {
  std::optional<int> error_number;  // the operating system's errno, when there is one
  std::string message;              // "No such file or directory (os error 2)"
};

// Creates or truncates the file (permission bits 0666 before the umask) and
// writes every byte, retrying interrupted writes.
std::expected<void, FileError> write_whole_file(std::string_view path, const void* data, std::size_t size);

// "{description} (os error {number})"
std::string os_error_message(int error_number);

}  // namespace velmora::python

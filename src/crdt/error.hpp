#pragma once
// Errors of the collaborative document engine.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace velmora::crdt {

// What went wrong, broadly; the message carries the details.
enum class ErrorKind : std::uint8_t {
  Decode,         // bytes from a peer could not be read
  InvalidUpdate,  // an update is well formed but cannot be applied
  Lock,           // a lock could not be taken (would deadlock or is busy)
  Argument,       // an index, range or value given by the caller is invalid
  Internal,       // a broken internal invariant
};

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;

  std::string display() const { return message; }
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

}  // namespace velmora::crdt

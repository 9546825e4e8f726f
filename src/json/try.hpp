#pragma once
// Early return for std::expected, so that a sequence of fallible steps reads
// as one step per line:
//
//     XmlElement root = VELMORA_TRY(parse_part(path));
//     VELMORA_TRY(count_shape(budget, path));
//
// VELMORA_TRY(expr) evaluates `expr`, a std::expected. When it holds an error,
// the enclosing function returns that error as std::unexpected (converted to
// the function's own expected type); otherwise the macro yields the value,
// moved out, or nothing for std::expected<void, E>. The macro is a GNU
// statement expression, which g++ and clang both accept (`__extension__` keeps
// -Wpedantic quiet about it). Inside a lambda, give the lambda its return type.
// The value is taken through `try_value`, which, unlike std::expected's own
// accessor, may be discarded: `VELMORA_TRY(step);` as a statement is the
// usual way to run a step whose value is not needed.
#include <expected>
#include <utility>

namespace velmora::json::detail {
template <class Expected>
constexpr decltype(auto) try_value(Expected&& result) {
  return *std::forward<Expected>(result);
}
}  // namespace velmora::json::detail

#define VELMORA_TRY(...)                                                                    \
  __extension__({                                                                           \
    auto velmora_try_result = (__VA_ARGS__);                                                \
    if (!velmora_try_result) return std::unexpected(std::move(velmora_try_result).error()); \
    ::velmora::json::detail::try_value(std::move(velmora_try_result));                      \
  })

#include "python/core/frame.hpp"

namespace velmora::python {

bool BorrowCounter::try_borrow_shared() {
  std::int64_t current = counter_.load();
  while (true) {
    if (current == -1) return false;
    if (counter_.compare_exchange_weak(current, current + 1)) return true;
  }
}

void BorrowCounter::release_shared() { counter_.fetch_sub(1); }

bool BorrowCounter::try_borrow_exclusive() {
  std::int64_t expected = 0;
  return counter_.compare_exchange_strong(expected, -1);
}

void BorrowCounter::release_exclusive() { counter_.store(0); }

// Built by appending: GCC 12 warns falsely on `literal + std::string&&`.
std::string not_an_instance_message(std::string_view type_name, std::string_view expected) {
  std::string out = "'";
  out.append(type_name).append("' object is not an instance of '").append(expected).append("'");
  return out;
}

std::string none_not_an_instance_message(std::string_view expected) {
  std::string out = "'None' is not an instance of '";
  out.append(expected).append("'");
  return out;
}

std::string processing_note(std::string_view parameter) {
  std::string out = "while processing '";
  out.append(parameter).append("'");
  return out;
}

std::optional<std::uint32_t> narrow_to_u32(std::int64_t value) {
  if (value < 0 || value > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool is_numpy_bool_type(std::string_view module, std::string_view name) {
  return module == "numpy" && (name == "bool_" || name == "bool");
}

}  // namespace velmora::python

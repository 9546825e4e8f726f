#pragma once
// Pieces of the call frame that need no interpreter: the borrow counter of a
// `Presentation`, its owner thread, the frame's fixed messages, and the text
// forms of conversion failures.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::python {

inline constexpr std::string_view unsendable_message =
    "_velmora_pptx::PyPresentation is unsendable, but sent to another thread";
inline constexpr std::string_view dropped_elsewhere_message =
    "_velmora_pptx::PyPresentation is unsendable, but is being dropped on another thread";
inline constexpr std::string_view already_mutably_borrowed = "Already mutably borrowed";
inline constexpr std::string_view already_borrowed = "Already borrowed";
inline constexpr std::string_view out_of_range_integral = "out of range integral type conversion attempted";
inline constexpr std::string_view unknown_type_name = "<failed to extract type name>";
inline constexpr std::string_view internal_failure_without_message = "the engine failed without a message";

// The borrow counter: 0 free, n > 0 shared borrows, -1 one exclusive borrow.
// Changed only by compare-and-swap, so a call re-entering the object from a
// conversion hook sees the borrow of the call it interrupted.
class BorrowCounter {
 public:
  // False when an exclusive borrow is held ("Already mutably borrowed").
  bool try_borrow_shared();
  void release_shared();
  // False when any borrow is held ("Already borrowed").
  bool try_borrow_exclusive();
  void release_exclusive();
  std::int64_t value() const { return counter_.load(); }

 private:
  std::atomic<std::int64_t> counter_{0};
};

// The thread that created an object; fixed for the object's life.
class OwnerThread {
 public:
  OwnerThread() : owner_(std::this_thread::get_id()) {}
  bool is_current() const { return owner_ == std::this_thread::get_id(); }

 private:
  std::thread::id owner_;
};

// "'{}' object is not an instance of '{}'"
std::string not_an_instance_message(std::string_view type_name, std::string_view expected);
// "'None' is not an instance of '{}'"
std::string none_not_an_instance_message(std::string_view expected);
// "while processing '{}'"
std::string processing_note(std::string_view parameter);

// The unsigned 32-bit range check applied after the signed 64-bit conversion.
std::optional<std::uint32_t> narrow_to_u32(std::int64_t value);

// A numpy boolean scalar: a type named "bool_" or "bool" in module "numpy".
bool is_numpy_bool_type(std::string_view module, std::string_view name);

}  // namespace velmora::python

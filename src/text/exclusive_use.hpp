#pragma once
// A guard for caches that read-only operations fill: one use at a time. A
// nested use of the same cache is a programming error and aborts.
#include <cstdlib>

namespace velmora::text {

class ExclusiveUse {
 public:
  class Guard {
   public:
    explicit Guard(ExclusiveUse& owner) : owner_(owner) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { owner_.busy_ = false; }

   private:
    ExclusiveUse& owner_;
  };

  [[nodiscard]] Guard take() {
    if (busy_) std::abort();
    busy_ = true;
    return Guard(*this);
  }

 private:
  bool busy_ = false;
};

}  // namespace velmora::text

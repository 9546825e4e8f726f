#include "json/try.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Failure {
  std::string what;
};

std::expected<std::unique_ptr<std::string>, Failure> make(bool ok, int& calls) {
  ++calls;
  if (!ok) return std::unexpected(Failure{"make"});
  return std::make_unique<std::string>("value");
}

std::expected<void, Failure> check(bool ok, int& calls) {
  ++calls;
  if (!ok) return std::unexpected(Failure{"check"});
  return {};
}

// Two steps; the second runs only when the first succeeds. The value is moved
// out (a move-only type works) and the error reaches a differently typed
// expected.
std::expected<std::size_t, Failure> steps(bool make_ok, bool check_ok, int& calls) {
  std::unique_ptr<std::string> value = VELMORA_TRY(make(make_ok, calls));
  VELMORA_TRY(check(check_ok, calls));
  return value->size();
}

}  // namespace

TEST(Try, YieldsTheValueOrReturnsTheFirstError) {
  struct Case {
    bool make_ok;
    bool check_ok;
    std::expected<std::size_t, Failure> result;
    int calls;
  } cases[] = {
      {true, true, 5u, 2},
      {false, true, std::unexpected(Failure{"make"}), 1},
      {true, false, std::unexpected(Failure{"check"}), 2},
  };
  for (const auto& c : cases) {
    int calls = 0;
    auto result = steps(c.make_ok, c.check_ok, calls);
    EXPECT_EQ(calls, c.calls);
    ASSERT_EQ(result.has_value(), c.result.has_value());
    if (result) {
      EXPECT_EQ(*result, *c.result);
    } else {
      EXPECT_EQ(result.error().what, c.result.error().what);
    }
  }
}

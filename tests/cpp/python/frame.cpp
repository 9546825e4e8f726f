// The frame's borrow counter, owner thread and conversion texts.
#include "python/core/frame.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace velmora::python;

TEST(BorrowCounter, SharedBorrowsStackAndBlockTheExclusiveOne) {
  BorrowCounter counter;
  ASSERT_TRUE(counter.try_borrow_shared());
  ASSERT_TRUE(counter.try_borrow_shared());
  EXPECT_EQ(counter.value(), 2);
  EXPECT_FALSE(counter.try_borrow_exclusive());  // "Already borrowed"
  counter.release_shared();
  EXPECT_FALSE(counter.try_borrow_exclusive());
  counter.release_shared();
  EXPECT_EQ(counter.value(), 0);
  EXPECT_TRUE(counter.try_borrow_exclusive());
}

TEST(BorrowCounter, ExclusiveBorrowBlocksEverything) {
  BorrowCounter counter;
  ASSERT_TRUE(counter.try_borrow_exclusive());
  EXPECT_EQ(counter.value(), -1);
  EXPECT_FALSE(counter.try_borrow_shared());     // "Already mutably borrowed"
  EXPECT_FALSE(counter.try_borrow_exclusive());  // "Already borrowed"
  EXPECT_EQ(counter.value(), -1);                // refusals change nothing
  counter.release_exclusive();
  EXPECT_TRUE(counter.try_borrow_shared());
}

TEST(OwnerThread, OnlyTheCreatingThreadIsCurrent) {
  const OwnerThread owner;
  EXPECT_TRUE(owner.is_current());
  bool elsewhere = true;
  std::thread([&] { elsewhere = owner.is_current(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST(Conversions, Unsigned32BitRange) {
  EXPECT_EQ(narrow_to_u32(0), 0u);
  EXPECT_EQ(narrow_to_u32(4294967295LL), 4294967295u);
  EXPECT_FALSE(narrow_to_u32(-1));
  EXPECT_FALSE(narrow_to_u32(4294967296LL));
}

TEST(Conversions, MessageTexts) {
  EXPECT_EQ(not_an_instance_message("int", "bool"), "'int' object is not an instance of 'bool'");
  EXPECT_EQ(none_not_an_instance_message("str"), "'None' is not an instance of 'str'");
  EXPECT_EQ(processing_note("index"), "while processing 'index'");
  EXPECT_TRUE(is_numpy_bool_type("numpy", "bool_"));
  EXPECT_TRUE(is_numpy_bool_type("numpy", "bool"));
  EXPECT_FALSE(is_numpy_bool_type("builtins", "bool"));
  EXPECT_FALSE(is_numpy_bool_type("numpy", "int64"));
}

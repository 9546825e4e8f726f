#include "json/base64.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::json;

TEST(Base64, EncodesWithPadding) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0xff}, "/w=="},
        {{1, 2}, "AQI="},
        {{1, 2, 3}, "AQID"},
        {{0xfb, 0xff, 0xbf, 0x00}, "+/+/AA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_encoded_length(c.bytes.size()), std::string(c.text).size());
        auto back = base64_decode(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.bytes);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    auto back = base64_decode(base64_encode(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

TEST(Base64, StrictDecodingMessages) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"A*ID", "Invalid symbol 42, offset 1."},
        {"AQID AQID", "Invalid symbol 32, offset 4."},
        {"AQ=D", "Invalid symbol 61, offset 2."},
        {"A", "Invalid input length: 1"},
        {"AQIDA", "Invalid input length: 5"},
        {"AQ=", "Invalid padding"},
        {"AQI", "Invalid padding"},
        {"AQID=", "Invalid padding"},
        {"AQ===", "Invalid padding"},
        {"AR==", "Invalid last symbol 82, offset 1."},
        {"AQJ=", "Invalid last symbol 74, offset 2."},
    };
    for (const auto& c : cases) {
        auto r = base64_decode(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.message) << c.text;
    }
}

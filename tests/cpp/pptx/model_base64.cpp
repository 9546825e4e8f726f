#include "pptx/model/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::pptx::model::append_base64;
using velmora::pptx::model::base64_encoded_length;
using velmora::pptx::model::decode_base64;

namespace {

std::string encode(const std::vector<std::uint8_t>& bytes) {
    std::string out = "prefix:";
    append_base64(out, bytes);
    EXPECT_EQ(out.size(), 7 + base64_encoded_length(bytes.size()));
    return out.substr(7);
}

}  // namespace

TEST(ModelBase64, EncodesWithPaddingByLength) {
    EXPECT_EQ(encode({}), "");
    EXPECT_EQ(encode({'M'}), "TQ==");
    EXPECT_EQ(encode({'M', 'a'}), "TWE=");
    EXPECT_EQ(encode({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(encode({0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(ModelBase64, RoundTripsEveryByteValueAndLength) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 300; ++i) {
        auto decoded = decode_base64(encode(bytes));
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
}

TEST(ModelBase64, RefusesNonCanonicalText) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"TWE", "Invalid padding"},                     // two bytes without their padding
        {"TQ=", "Invalid padding"},                     // one pad symbol short
        {"TWFu=", "Invalid padding"},                   // padding after a full group
        {"TQ===", "Invalid padding"},
        {"TWFuT", "Invalid input length: 5"},           // one symbol cannot hold a byte
        {"TW Fu", "Invalid symbol 32, offset 2."},      // whitespace
        {"TW=u", "Invalid symbol 61, offset 2."},       // padding inside the text
        {"TR==", "Invalid last symbol 82, offset 1."},  // unused low bits set
        {"TWF=", "Invalid last symbol 70, offset 2."},
        {"-_==", "Invalid symbol 45, offset 0."},       // URL-safe alphabet
    };
    for (const Case& c : cases) {
        auto decoded = decode_base64(c.text);
        ASSERT_FALSE(decoded.has_value()) << c.text;
        EXPECT_EQ(decoded.error(), c.message) << c.text;
    }
}

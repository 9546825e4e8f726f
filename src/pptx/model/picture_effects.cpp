#include "pptx/model/picture_effects.hpp"

namespace velmora::pptx::model {

namespace {
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && i + len <= in.size();
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto b = static_cast<unsigned char>(in[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            static constexpr std::uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < min_for_len[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) ok = false;
        }
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}
}  // namespace

json::Result<std::size_t> match_blip_effect_variant(std::string_view name) {
    using Traits = json::tagged_traits<BlipEffect>;
    for (std::size_t i = 0; i < Traits::variants.size(); ++i)
        if (Traits::variants[i] == name) return i;
    return std::unexpected(json::Error{
        json::ErrorKind::data,
        json::unknown_variant_message(lossy_utf8(name),
                                      std::span<const std::string_view>(Traits::variants.data(), Traits::variants.size())),
        0, 0});
}

}  // namespace velmora::pptx::model

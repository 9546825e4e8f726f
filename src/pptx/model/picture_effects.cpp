#include "pptx/model/picture_effects.hpp"

#include "json/utf8.hpp"

namespace velmora::pptx::model {

namespace {
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t start = i;
    if (json::decode_utf8(in, i) < 0)
      json::append_utf8(out, 0xFFFD);
    else
      out.append(in.substr(start, i - start));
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
      json::unknown_variant_message(
          lossy_utf8(name), std::span<const std::string_view>(Traits::variants.data(), Traits::variants.size())),
      0, 0});
}

}  // namespace velmora::pptx::model

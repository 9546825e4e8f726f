#include "pptx/model/picture_effects.hpp"

#include "json/utf8.hpp"

namespace velmora::pptx::model {

namespace {
struct EffectEq {
    bool operator()(const BlipBiLevel& a, const BlipBiLevel& b) const { return a.threshold == b.threshold; }
    bool operator()(const BlipGrayscale&, const BlipGrayscale&) const { return true; }
    bool operator()(const BlipAlpha& a, const BlipAlpha& b) const { return a.amount == b.amount; }
    bool operator()(const BlipLuminance& a, const BlipLuminance& b) const {
        return a.brightness == b.brightness && a.contrast == b.contrast;
    }
    bool operator()(const BlipDuotone& a, const BlipDuotone& b) const {
        return opt_color_value_eq(a.shadow, b.shadow) && opt_color_value_eq(a.highlight, b.highlight);
    }
    bool operator()(const BlipColorChange& a, const BlipColorChange& b) const {
        return opt_color_value_eq(a.from, b.from) && opt_color_value_eq(a.to, b.to) && a.useAlpha == b.useAlpha;
    }
    template <class A, class B>
    bool operator()(const A&, const B&) const { return false; }
};
}  // namespace

bool blip_effect_eq(const BlipEffect& a, const BlipEffect& b) { return std::visit(EffectEq{}, a, b); }

bool blip_effect_list_eq(const std::vector<BlipEffect>& a, const std::vector<BlipEffect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!blip_effect_eq(a[i], b[i])) return false;
    return true;
}

}  // namespace velmora::pptx::model

namespace velmora::pptx::model {

std::string write_blip_effects_json(const std::vector<BlipEffect>& effects) { return json::to_json(effects); }

void json_value_entry_blip_effects(json::Value& object, std::string_view key, const std::vector<BlipEffect>& effects) {
    object.set(key, json::to_json_value(effects));
}

std::expected<void, json::Error> measure_blip_effect_json(const BlipEffect& effect, json::Budget& budget) {
    return json::measure_json(budget, effect);
}

std::expected<void, json::Error> measure_blip_effects_json(const std::vector<BlipEffect>& effects,
                                                           json::Budget& budget) {
    return json::measure_json(budget, effects);
}

namespace {
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t start = i;
        if (json::decode_utf8(in, i) < 0) json::append_utf8(out, 0xFFFD);
        else out.append(in.substr(start, i - start));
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

json::Result<std::vector<BlipEffect>> parse_blip_effects_json(std::string_view text) {
    return json::parse_json<std::vector<BlipEffect>>(text);
}

json::Result<BlipEffect> read_blip_effect_variant(json::Content&& value) {
    return json::from_content<BlipEffect>(std::move(value));
}

}  // namespace velmora::pptx::model

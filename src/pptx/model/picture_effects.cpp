#include "pptx/model/picture_effects.hpp"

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

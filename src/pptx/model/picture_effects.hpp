#pragma once
// Picture effects: the ordered effect list of a picture's image, applied to
// its pixels in list order by the renderer.
#include <optional>
#include <variant>
#include <vector>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// Fractions in which 1.0 stands for 100 %.
struct BlipBiLevel { double threshold = 0.0; };
struct BlipGrayscale {};
struct BlipAlpha { double amount = 0.0; };
struct BlipLuminance { double brightness = 0.0; double contrast = 0.0; };
struct BlipDuotone {
    std::optional<ColorValue> shadow;
    std::optional<ColorValue> highlight;
};
struct BlipColorChange {
    std::optional<ColorValue> from;
    std::optional<ColorValue> to;
    bool useAlpha = true;
};

// Variant index = declaration order: biLevel, grayscale, alpha, luminance,
// duotone, colorChange (tag names in the JSON member "type").
using BlipEffect = std::variant<BlipBiLevel, BlipGrayscale, BlipAlpha, BlipLuminance, BlipDuotone,
                                BlipColorChange>;

bool blip_effect_eq(const BlipEffect& a, const BlipEffect& b);
// Element by element; lists of different lengths are unequal.
bool blip_effect_list_eq(const std::vector<BlipEffect>& a, const std::vector<BlipEffect>& b);

}  // namespace velmora::pptx::model

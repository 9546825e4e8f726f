#pragma once
// The pre-pass rewrite: a parsed SVG document written again as a new text
// that holds only the kept vocabulary, canonical values, checked local
// references, no character data, and all style sheets in one style element.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "raster/svg/audit/measures.hpp"
#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"

namespace velmora::raster::svg {

enum class SvgDisposition : std::uint8_t {
  kept,       // written with its kept attributes and descendants
  dropped,    // not written; the names below it are still checked
  discarded,  // not written, nothing below it looked at
};

inline constexpr std::size_t kSvgMaxRewriteBytes = 3145728;

std::expected<SvgDisposition, SvgReason> svg_element_disposition(const XmlDocument& doc, std::uint32_t element,
                                                                 SvgDisposition parent);
// The new text, or the reason the document is refused. The caller has
// checked that the root element's local name is "svg". With `paths`, the
// path data written is measured as it is read, in document order, for the
// audit of the new text.
std::expected<std::string, SvgReason> rewrite_svg_tree(const XmlDocument& doc,
                                                       std::vector<SvgWrittenPath>* paths = nullptr);

}  // namespace velmora::raster::svg

#pragma once
// Builds the render tree of an audited SVG document: the style cascade
// (presentation attributes, simple-selector rules, style attributes,
// inheritance), units and viewports, shapes and arcs as paths, `use` and
// `symbol`, nested `svg`, gradients with `href` inheritance, and `clipPath`.
// Only what the audit priced is drawn; anything else is left out.
#include <expected>

#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"
#include "raster/svg/render/tree.hpp"

namespace velmora::raster::svg {

// The document size: the root's width and height in absolute units; where
// either is missing, the viewBox size (a percentage takes its share of it);
// without a viewBox, 100 x 100 for what is missing.
// Reason 5 for a document the tree cannot be built from, 13 for a failure
// raised while building (what was built is released).
std::expected<SvgRenderTree, SvgReason> build_svg_render_tree(const XmlDocument& doc);

// Appends the segments of SVG path data, absolute, with arcs as cubics;
// reading stops at the first error.
void append_svg_path_data(std::string_view text, PathData& out);

}  // namespace velmora::raster::svg

#pragma once
// The audit of a rewritten SVG document: vocabulary, attribute values and
// references checked on their own, every element measured, and the budgets
// held against the document as its use references, clip paths, gradients
// and style rules expand it.
#include "raster/svg/audit/measures.hpp"
#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"

namespace velmora::raster::svg {

// ok when the picture may be built and drawn, else the reason. Only reads
// the document; every table it builds is released before it returns. Path
// data that `known` holds is not read again.
SvgReason audit_svg(const XmlDocument& doc, SvgKnownPathMeasures known = {});

}  // namespace velmora::raster::svg

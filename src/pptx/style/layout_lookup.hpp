#pragma once
// Finds a slide's record, its layout and its master in a parsed package, with
// fixed fallbacks, so that every consumer sees the same three records.
#include <optional>
#include <string_view>

#include "pptx/model/package.hpp"

namespace velmora::pptx::style {

// Records borrowed from the package; null where there is none.
struct LayoutAndMaster {
  const model::Slide* slide = nullptr;
  const model::SlideLayout* layout = nullptr;
  const model::SlideMaster* master = nullptr;
};

// The slide with that part path; the layout with the given path, else the
// one the slide names, else the first layout; the master the layout names,
// else the master that lists the layout, else the first master. Paths compare
// byte for byte. Layout and master are null only when the package has none.
LayoutAndMaster resolve_layout_and_master(const model::PptxPackage& package, std::optional<std::string_view> slide_path,
                                          std::optional<std::string_view> layout_path);

}  // namespace velmora::pptx::style

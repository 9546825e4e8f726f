#pragma once
// Read-only queries over a loaded package: the theme and colour map in force
// for a slide, and part lookup by name. They never fail and change nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "opc/package_part.hpp"
#include "pptx/model/package.hpp"

namespace velmora::pptx::package {

// The theme of the slide's master (through the given or the slide's layout),
// with its colour map replaced by the slide's effective colour map. Falls
// back to the first layout, master and theme, and to "Office Theme" with the
// default colours and fonts when the package has no theme.
model::Theme resolve_slide_chain(const model::PptxPackage& package, std::optional<std::string_view> slide_path,
                                 std::optional<std::string_view> layout_path);

// resolve_slide_chain over many slides of one package: a slide that resolves
// to the layout and master of the slide before, with no colour map of its own
// (nor that slide), gets the chain already made instead of a new copy of the
// theme. The reference stays valid until the next call.
class SlideChains {
 public:
  explicit SlideChains(const model::PptxPackage& package) : package_(package) {}
  const model::Theme& resolve(std::optional<std::string_view> slide_path, std::optional<std::string_view> layout_path);

 private:
  // What a chain is made of: the slide whose colour map it takes (null when
  // the slide has none of its own), the layout and the master.
  struct Key {
    const model::Slide* slide;
    const model::SlideLayout* layout;
    const model::SlideMaster* master;
    bool operator==(const Key&) const = default;
  };
  const model::PptxPackage& package_;
  std::optional<Key> key_;
  model::Theme chain_;
};

// The slide's override, else the layout's, else the master's map, else an
// empty map. A present but empty override wins.
model::ColorMap resolve_effective_color_map(const model::Slide* slide, const model::SlideLayout* layout,
                                            const model::SlideMaster* master);

// The theme part a chart on a slide of that layout (or on that layout) is
// read with: the layout's master's theme, falling back to the first layout,
// master and theme part; nothing when the package has no theme part.
const model::ThemePart* theme_for_layout(const model::PptxPackage& package,
                                         const std::optional<std::string>& layout_path);

// The first part with exactly that name, or null (its content may have to be
// read from the archive: see opc::read_part).
const opc::PackagePart* find_package_part(const std::vector<opc::PackagePart>& parts, std::string_view name);

}  // namespace velmora::pptx::package

#include "pptx/package/queries.hpp"

#include <algorithm>

namespace velmora::pptx::package {

model::Theme default_package_theme() {
  model::Theme t;
  t.name = "Office Theme";
  t.colorScheme = {"000000", "FFFFFF", "44546A", "E7E6E6", "4472C4", "ED7D31",
                   "A5A5A5", "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"};
  t.fontScheme.majorFont.latin = "Calibri Light";
  t.fontScheme.minorFont.latin = "Calibri";
  return t;
}

model::ColorMap resolve_effective_color_map(const model::Slide* slide, const model::SlideLayout* layout,
                                            const model::SlideMaster* master) {
  if (slide && slide->colorMapOverride) return *slide->colorMapOverride;
  if (layout && layout->colorMapOverride) return *layout->colorMapOverride;
  if (master) return master->colorMap;
  return {};
}

model::Theme resolve_slide_chain(const model::PptxPackage& package, std::optional<std::string_view> slide_path,
                                 std::optional<std::string_view> layout_path) {
  const model::Slide* slide = nullptr;
  if (slide_path)
    for (const auto& s : package.slides)
      if (s.partPath == *slide_path) {
        slide = &s;
        break;
      }
  std::optional<std::string_view> lpath = layout_path;
  if (!lpath && slide && slide->layoutPartPath) lpath = *slide->layoutPartPath;

  const model::SlideLayout* layout = package.layouts.empty() ? nullptr : &package.layouts.front();
  if (lpath)
    for (const auto& l : package.layouts)
      if (l.partPath == *lpath) {
        layout = &l;
        break;
      }

  const model::SlideMaster* master = nullptr;
  if (layout) {
    if (layout->masterPartPath)
      for (const auto& m : package.masters)
        if (m.partPath == *layout->masterPartPath) {
          master = &m;
          break;
        }
    if (!master)
      for (const auto& m : package.masters)
        if (std::find(m.layoutPartPaths.begin(), m.layoutPartPaths.end(), layout->partPath) != m.layoutPartPaths.end()) {
          master = &m;
          break;
        }
  }
  if (!master && !package.masters.empty()) master = &package.masters.front();

  const model::ThemePart* theme = package.themes.empty() ? nullptr : &package.themes.front();
  if (master && master->themePartPath)
    for (const auto& t : package.themes)
      if (t.partPath == *master->themePartPath) {
        theme = &t;
        break;
      }

  model::Theme out = theme ? theme->theme : default_package_theme();
  out.colorMap = resolve_effective_color_map(slide, layout, master);
  return out;
}

std::optional<std::span<const std::uint8_t>> find_package_part(const std::vector<opc::PackagePart>& parts,
                                                                std::string_view name) {
  for (const auto& p : parts)
    if (p.name == name) return std::span<const std::uint8_t>(p.data);
  return std::nullopt;
}

}  // namespace velmora::pptx::package

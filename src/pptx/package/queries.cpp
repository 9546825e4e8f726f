#include "pptx/package/queries.hpp"

#include "pptx/style/layout_lookup.hpp"
#include "pptx/style/theme_defaults.hpp"

namespace velmora::pptx::package {

model::ColorMap resolve_effective_color_map(const model::Slide* slide, const model::SlideLayout* layout,
                                            const model::SlideMaster* master) {
  if (slide && slide->colorMapOverride) return *slide->colorMapOverride;
  if (layout && layout->colorMapOverride) return *layout->colorMapOverride;
  if (master) return master->colorMap;
  return {};
}

namespace {

model::Theme chain_of(const model::PptxPackage& package, const style::LayoutAndMaster& found) {
  const model::ThemePart* theme = package.themes.empty() ? nullptr : &package.themes.front();
  if (found.master && found.master->themePartPath)
    for (const auto& t : package.themes)
      if (t.partPath == *found.master->themePartPath) {
        theme = &t;
        break;
      }

  model::Theme out = theme ? theme->theme : style::default_theme();
  out.colorMap = resolve_effective_color_map(found.slide, found.layout, found.master);
  return out;
}

}  // namespace

model::Theme resolve_slide_chain(const model::PptxPackage& package, std::optional<std::string_view> slide_path,
                                 std::optional<std::string_view> layout_path) {
  return chain_of(package, style::resolve_layout_and_master(package, slide_path, layout_path));
}

const model::Theme& SlideChains::resolve(std::optional<std::string_view> slide_path,
                                         std::optional<std::string_view> layout_path) {
  const style::LayoutAndMaster found = style::resolve_layout_and_master(package_, slide_path, layout_path);
  const Key key{found.slide && found.slide->colorMapOverride ? found.slide : nullptr, found.layout, found.master};
  if (key_ != key) {
    chain_ = chain_of(package_, found);
    key_ = key;
  }
  return chain_;
}

const opc::PackagePart* find_package_part(const std::vector<opc::PackagePart>& parts, std::string_view name) {
  for (const auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace velmora::pptx::package

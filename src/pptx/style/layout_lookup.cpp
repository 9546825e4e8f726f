#include "pptx/style/layout_lookup.hpp"

#include <algorithm>

namespace velmora::pptx::style {

namespace {

// Over a vector of records or a slide list.
template <class Records, class Match, class Record = typename Records::value_type>
const Record* first_of(const Records& records, Match match) {
  auto it = std::find_if(records.begin(), records.end(), match);
  return it == records.end() ? nullptr : &*it;
}

template <class Record>
const Record* front_of(const std::vector<Record>& records) {
  return records.empty() ? nullptr : &records.front();
}

}  // namespace

LayoutAndMaster resolve_layout_and_master(const model::PptxPackage& package, std::optional<std::string_view> slide_path,
                                          std::optional<std::string_view> layout_path) {
  LayoutAndMaster found;
  if (slide_path)
    found.slide = first_of(package.slides, [&](const model::Slide& s) { return s.partPath == *slide_path; });
  if (!layout_path && found.slide && found.slide->layoutPartPath) layout_path = *found.slide->layoutPartPath;

  if (layout_path)
    found.layout = first_of(package.layouts, [&](const model::SlideLayout& l) { return l.partPath == *layout_path; });
  if (!found.layout) found.layout = front_of(package.layouts);
  if (const model::SlideLayout* layout = found.layout) {
    if (layout->masterPartPath)
      found.master =
          first_of(package.masters, [&](const model::SlideMaster& m) { return m.partPath == *layout->masterPartPath; });
    if (!found.master)
      found.master = first_of(package.masters, [&](const model::SlideMaster& m) {
        return std::find(m.layoutPartPaths.begin(), m.layoutPartPaths.end(), layout->partPath) !=
               m.layoutPartPaths.end();
      });
  }
  if (!found.master) found.master = front_of(package.masters);
  return found;
}

}  // namespace velmora::pptx::style

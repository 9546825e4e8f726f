#include "pptx/model/package_json.hpp"

// The package root. Its description lives here, with the only functions that
// read or write it, so that the package header stays free of the JSON forms
// of every part it holds.
template <>
struct velmora::json::record_traits<velmora::pptx::model::PptxPackage> {
  using R = velmora::pptx::model::PptxPackage;
  static bool no_table_styles(const velmora::pptx::model::TableStyleList& list) { return list.empty(); }
  static constexpr std::string_view name = "PptxPackage";
  static constexpr auto members = std::tuple{
      json::member("presentation", &R::presentation),
      json::member("slides", &R::slides),
      json::member("layouts", &R::layouts),
      json::member("masters", &R::masters),
      json::member("themes", &R::themes),
      json::member("charts", &R::charts).defaulted(),
      json::member("diagramDrawings", &R::diagramDrawings).omit_empty().defaulted(),
      json::member("media", &R::media),
      json::member("tableStyles", &R::tableStyles).omit_when(&no_table_styles).defaulted(),
      json::member("commentAuthors", &R::commentAuthors).omit_empty().defaulted(),
      json::member("comments", &R::comments).omit_empty().defaulted(),
      json::member("commentFlavor", &R::commentFlavor).omit_absent().defaulted(),
      json::member("relationships", &R::relationships),
      json::member("shapeElements", &R::shapeElements)
          .omit_if_equal<velmora::pptx::model::ShapeElements::withoutConnectors>()
          .defaulted(),
  };
};

namespace velmora::pptx::model {

void write_package_json(const PptxPackage& package, std::string& out) { json::write_json(out, package); }

json::Result<PptxPackage> parse_package_json(std::string_view text) {
  auto package = json::parse_json<PptxPackage>(text);
  if (!package) return package;
  if (auto paired = check_slide_pairing(*package); !paired) return std::unexpected(std::move(paired.error()));
  if (auto names = check_part_names(*package); !names) return std::unexpected(std::move(names.error()));
  return package;
}

std::expected<void, json::Error> measure_package_json(const PptxPackage& package, json::Budget& budget) {
  return json::measure_json(budget, package);
}

std::uint64_t package_json_length(const PptxPackage& package) { return json::json_length(package); }

std::expected<void, json::Error> check_package_values(const PptxPackage& package) {
  return check_finite_values(package);
}

namespace {

// all_numbers_finite's walk, which lets a series' list hold NaN.
struct ReadBackCheck : detail::FiniteCheck {
  void number_or_missing(double v) {
    if (std::isinf(v)) finite = false;
  }
};

}  // namespace

bool numbers_read_back(const PptxPackage& package) {
  ReadBackCheck check;
  json::write_value(check, package);
  return check.finite;
}

}  // namespace velmora::pptx::model

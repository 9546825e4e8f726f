#include "pptx/model/package_json.hpp"

#include <cmath>

#include "pptx/model/part_name.hpp"

namespace velmora::pptx::model {

// ---- The whole package ---------------------------------------------------------

std::expected<void, json::Error> check_slide_pairing(const PptxPackage& package) {
  const std::size_t slides = package.slides.size();
  const std::size_t references = package.presentation.slides.size();
  if (slides == references) return {};
  std::string expected = std::to_string(references) + " slides, one per slide reference";
  return std::unexpected(json::Error{json::ErrorKind::data, json::invalid_length_message(slides, expected), 0, 0});
}

namespace {

class PartNameCheck {
 public:
  void name(const std::string& path) {
    if (!error_ && !is_safe_part_name(path)) error_ = path;
  }
  void name(const std::optional<std::string>& path) {
    if (path) name(*path);
  }
  void names(const std::vector<std::string>& paths) {
    for (const auto& path : paths) name(path);
  }
  std::expected<void, json::Error> result() const {
    if (!error_) return {};
    return std::unexpected(json::Error{
        json::ErrorKind::data, json::invalid_value_message(json::found_string(*error_), "a package part name"), 0, 0});
  }

 private:
  std::optional<std::string> error_;
};

}  // namespace

std::expected<void, json::Error> check_part_names(const PptxPackage& package) {
  PartNameCheck check;
  check.name(package.presentation.partPath);
  for (const auto& reference : package.presentation.slides) check.name(reference.partPath);
  check.names(package.presentation.masterPartPaths);
  for (const auto& slide : package.slides) {
    check.name(slide.partPath);
    check.name(slide.layoutPartPath);
  }
  for (const auto& layout : package.layouts) {
    check.name(layout.partPath);
    check.name(layout.masterPartPath);
  }
  for (const auto& master : package.masters) {
    check.name(master.partPath);
    check.name(master.themePartPath);
    check.names(master.layoutPartPaths);
  }
  for (const auto& theme : package.themes) check.name(theme.partPath);
  for (const auto& chart : package.charts) {
    check.name(chart.partPath);
    check.name(chart.themePartPath);
  }
  for (const auto& drawing : package.diagramDrawings) check.name(drawing.partPath);
  for (const auto& media : package.media) check.name(media.partPath);
  for (const auto& [source, relationships] : package.relationships) {
    // The package's own relationships are kept under the empty string.
    if (!source.empty()) check.name(source);
    for (const auto& relationship : relationships)
      if (relationship.targetMode == TargetMode::internal) check.name(relationship.resolvedTarget);
  }
  return check.result();
}

std::string invalid_deck_state_message(const json::Error& error) { return "invalid deck state: " + error.display(); }

// ---- Checks and streaming ------------------------------------------------------------

namespace detail {

FiniteValueScan::Segment FiniteValueScan::slot() {
  Segment segment;
  if (!stack_.empty() && stack_.back().array) {
    segment.is_index = true;
    segment.index = stack_.back().next_index++;
  } else {
    segment.key = pending_key_;
  }
  return segment;
}

void FiniteValueScan::number(double v) {
  Segment here = slot();
  if (error_ || std::isfinite(v)) return;
  std::string path;
  auto append = [&path](const Segment& segment) {
    if (segment.is_index) {
      path += '[';
      path += std::to_string(segment.index);
      path += ']';
    } else if (!segment.key.empty()) {
      if (!path.empty()) path += '.';
      path.append(segment.key);
    }
  };
  for (std::size_t i = 1; i < stack_.size(); ++i) append(stack_[i].segment);
  append(here);
  auto checked = json::finite_double(v, path.empty() ? std::string_view("value") : std::string_view(path));
  if (!checked) error_ = std::move(checked.error());
}

bool stream_stored_rows(json::Reader& r, const RowCallback& callback, std::uint64_t& rows_decoded) {
  if (r.peek() != '{') return r.fail_invalid_type("a stored table");
  if (!r.begin_object()) return false;
  std::vector<std::int64_t> grid;
  bool first = true;
  std::string_view key;
  for (;;) {
    const json::KeyStatus st = r.next_key(first, key);
    if (st == json::KeyStatus::failed) return false;
    if (st == json::KeyStatus::end) return true;
    if (key == "grid") {
      std::vector<std::int64_t> next;
      if (!json::read_value(r, next)) return false;
      grid = std::move(next);
      continue;
    }
    if (key != "rows") {
      if (!r.skip_value()) return false;
      continue;
    }
    if (r.peek() != '[') return r.fail_invalid_type("table rows");
    if (!r.begin_array()) return false;
    bool first_row = true;
    bool stopped = false;
    std::uint64_t index = 0;
    for (;;) {
      int element = r.next_element(first_row);
      if (element < 0) return false;
      if (element == 0) break;
      if (stopped) {
        if (!r.skip_value()) return false;
        continue;
      }
      json::Content value;
      if (!r.read_content(value)) return false;
      TableRow row;
      json::Error err;
      if (!table_rows_codec<kStoredRowUntaggedName>::read_row(value, row, err)) return r.fail_with(std::move(err));
      ++rows_decoded;
      switch (callback(grid, index, std::move(row))) {
        case RowAnswer::proceed:
          ++index;
          break;
        case RowAnswer::stop:
          stopped = true;
          break;
        case RowAnswer::failed:
          return r.fail_here("the row handler failed");
      }
    }
  }
}

}  // namespace detail

}  // namespace velmora::pptx::model

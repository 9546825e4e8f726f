#include "python/core/records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::python {

namespace {

void append_joined_nonempty(std::string& out, bool& first, const std::string& text) {
  if (text.empty()) return;
  if (!first) out += '\n';
  out += text;
  first = false;
}

}  // namespace

std::string paragraph_text(const ParagraphRecord& paragraph) {
  std::string out;
  for (const TextRunRecord& run : paragraph.runs) out += run.text;
  return out;
}

std::string story_text(const StoryRecord& story) {
  std::string out;
  for (std::size_t i = 0; i < story.paragraphs.size(); ++i) {
    if (i > 0) out += '\n';
    out += paragraph_text(story.paragraphs[i]);
  }
  return out;
}

std::string shape_text(const ShapeRecord& shape) {
  std::string out;
  bool first = true;
  for (const StoryRecord& story : shape.stories) append_joined_nonempty(out, first, story_text(story));
  for (const ShapeRecord& child : shape.children) append_joined_nonempty(out, first, shape_text(child));
  return out;
}

std::string slide_text(const SlideRecord& slide) {
  std::string out;
  bool first = true;
  for (const ShapeRecord& shape : slide.shapes) append_joined_nonempty(out, first, shape_text(shape));
  return out;
}

DeckSlides::DeckSlides(std::vector<SlideRecord> records)
    : count_(records.size()), converted_(std::make_shared<Converted>()) {
  converted_->records.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].index = i;
    converted_->records.push_back(std::make_shared<const SlideRecord>(std::move(records[i])));
  }
  // Nothing is left to convert.
  std::call_once(converted_->once, [] {});
}

DeckSlides::DeckSlides(std::size_t count, Converter convert)
    : count_(count), converted_(std::make_shared<Converted>()) {
  converted_->convert = std::move(convert);
}

const DeckSlides::Records& DeckSlides::records() const {
  static const Records none;
  if (!converted_) return none;
  Converted& converted = *converted_;
  std::call_once(converted.once, [&] {
    Records records;
    records.reserve(count_);
    converted.convert(records);
    converted.records = std::move(records);
    // The engine's reads are no longer needed once converted.
    converted.convert = nullptr;
  });
  return converted.records;
}

std::uint32_t text_edit_length(const TextEditRecord& edit) { return edit.end - edit.start; }

void append_debug_double(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  const json::ShortestDecimal d = json::shortest_decimal(value);
  if (std::signbit(value)) out += '-';
  const double magnitude = std::fabs(value);
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.length));
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    out += digits.front();
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'e';
    out += std::to_string(d.exponent);
    return;
  }
  if (magnitude == 0.0) {
    out += "0.0";
  } else if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(digits);
  } else {
    const auto whole = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= whole) {
      out.append(digits);
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits.substr(0, whole));
      out += '.';
      out.append(digits.substr(whole));
    }
  }
}

void append_repr_float(std::string& out, float value) {
  if (!std::isfinite(value)) {
    json::append_repr_double(out, static_cast<double>(value));
    return;
  }
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double widened = 0.0;
  std::from_chars(buffer, written.ptr, widened);
  json::append_repr_double(out, widened);
}

void append_repr_adjustments(std::string& out, const Adjustments& adjustments) {
  std::vector<const std::pair<std::string, double>*> entries;
  for (const auto& entry : adjustments) entries.push_back(&entry);
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  out += '{';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ", ";
    json::append_quoted(out, entries[i]->first);
    out += ": ";
    append_debug_double(out, entries[i]->second);
  }
  out += '}';
}

}  // namespace velmora::python

#include "raster/svg/markup/rewrite.hpp"

#include <algorithm>
#include <vector>

#include "raster/svg/reference/references.hpp"
#include "raster/svg/style/style.hpp"
#include "raster/svg/value/normalize.hpp"
#include "raster/svg/value/values.hpp"
#include "raster/svg/value/writers.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::size_t kMaxClassBytes = 1024;

// The element children of a node, in document order.
void element_children(const XmlDocument& doc, std::uint32_t node, std::vector<std::uint32_t>& out) {
  out.clear();
  for (std::uint32_t c = doc.node(node).first_child; c != kNoNode; c = doc.node(c).next_sibling)
    if (doc.is_element(c)) out.push_back(c);
}

std::optional<SvgValueKind> attribute_kind(std::string_view element, std::string_view name, bool& drop) {
  drop = false;
  static constexpr std::string_view kLengths[] = {"x",  "y",  "r",  "rx", "ry", "cx",    "cy",     "x1",    "y1",
                                                  "x2", "y2", "fx", "fy", "fr", "width", "height", "offset"};
  if (std::find(std::begin(kLengths), std::end(kLengths), name) != std::end(kLengths)) return SvgValueKind::length;
  if (name == "d") {
    if (element == "path") return SvgValueKind::path_data;
    drop = true;
    return std::nullopt;
  }
  if (name == "points") {
    if (element == "polygon" || element == "polyline") return SvgValueKind::points;
    drop = true;
    return std::nullopt;
  }
  if (name == "viewBox") return SvgValueKind::view_box;
  if (name == "spreadMethod" || name == "gradientUnits" || name == "clipPathUnits") return SvgValueKind::keyword;
  if (name == "gradientTransform") return SvgValueKind::transform;
  if (name == "preserveAspectRatio") return SvgValueKind::aspect_ratio;
  auto kind = svg_property_kind(name);
  if (!kind) drop = true;
  return kind;
}

void write_attribute(std::string& out, std::string_view name, std::string_view value) {
  out.push_back(' ');
  out.append(name);
  out.append("=\"");
  escape_svg_text(out, value);
  out.push_back('"');
}

class Rewriter {
 public:
  Rewriter(const XmlDocument& doc, std::vector<SvgWrittenPath>* paths) : doc_(doc), paths_(paths) {}

  std::expected<std::string, SvgReason> run();

 private:
  SvgReason index_pass();
  SvgReason write_attributes(std::uint32_t element);
  SvgReason write_style_block();
  void write_measured_path_data(std::string_view value);

  const XmlDocument& doc_;
  std::vector<SvgWrittenPath>* paths_;
  SvgReferenceIndex index_;
  std::string out_;
  std::string value_;
  std::uint64_t declaration_cost_ = 0;
};

SvgReason Rewriter::index_pass() {
  std::vector<std::pair<std::uint32_t, SvgDisposition>> stack{{doc_.root_element, SvgDisposition::kept}};
  std::vector<std::uint32_t> children;
  while (!stack.empty()) {
    auto [element, parent] = stack.back();
    stack.pop_back();
    auto d = svg_element_disposition(doc_, element, parent);
    const SvgDisposition disposition = d ? *d : SvgDisposition::discarded;
    for (auto* a = doc_.attributes_begin(element); a != doc_.attributes_end(element); ++a) {
      if (a->local != "id") continue;
      if (disposition != SvgDisposition::kept || has_namespace(a->ns))
        index_.discarded.insert(a->value);
      else
        index_.kinds[a->value] |= svg_element_kind_bit(doc_.node(element).name);
    }
    element_children(doc_, element, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, disposition);
  }
  return SvgReason::ok;
}

SvgReason Rewriter::write_attributes(std::uint32_t element) {
  std::string_view name = doc_.node(element).name;
  const XmlDocumentAttribute* plain_href = nullptr;
  const XmlDocumentAttribute* xlink_href = nullptr;
  for (auto* a = doc_.attributes_begin(element); a != doc_.attributes_end(element); ++a) {
    if (has_namespace(a->ns)) {
      std::string_view uri = doc_.uri(a->ns);
      if (uri == kSvgNamespace) return SvgReason::unsupported;
      if (uri == kXlinkNamespace) {
        if (a->local == "href") {
          if (!xlink_href) xlink_href = a;
        } else if (a->local != "title") {
          return SvgReason::unsupported;
        }
      } else if (uri == kXmlNamespace && a->local != "lang" && a->local != "space") {
        return SvgReason::unsupported;
      }
      continue;
    }
    std::string_view local = a->local;
    if (local == "id") {
      if (is_valid_svg_id(a->value)) write_attribute(out_, local, a->value);
      continue;
    }
    if (local == "class") {
      if (a->value.size() > kMaxClassBytes) return SvgReason::over_budget;
      write_attribute(out_, local, a->value);
      continue;
    }
    if (local == "style") {
      if (auto code = scan_svg_forbidden_words(a->value); code != SvgReason::ok) return code;
      std::vector<std::string_view> ids;
      if (auto code = check_svg_references(a->value, ids); code != SvgReason::ok) return code;
      value_.clear();
      if (auto code = sanitize_svg_declarations(a->value, value_, index_, declaration_cost_); code != SvgReason::ok)
        return code;
      if (!value_.empty()) write_attribute(out_, local, value_);
      continue;
    }
    if (local == "href") {
      if (!plain_href) plain_href = a;
      continue;
    }
    bool drop = false;
    auto kind = attribute_kind(name, local, drop);
    if (drop) continue;
    if (is_gradient_element(name)) {
      static constexpr std::string_view kCoordinates[] = {"r", "x1", "y1", "x2", "y2", "cx", "cy", "fx", "fy", "fr"};
      if (std::find(std::begin(kCoordinates), std::end(kCoordinates), local) != std::end(kCoordinates)) {
        auto len = parse_svg_length(a->value);
        if (len && (len->unit == LengthUnit::em || len->unit == LengthUnit::ex)) return SvgReason::over_budget;
      }
    }
    if (*kind == SvgValueKind::path_data || *kind == SvgValueKind::points) {
      // Written in place: command letters and canonical numbers need no
      // escaping, and these kinds never fail.
      out_.push_back(' ');
      out_.append(local);
      out_.append("=\"");
      if (*kind == SvgValueKind::path_data && paths_)
        write_measured_path_data(a->value);
      else
        normalize_svg_value(*kind, local, a->value, out_, index_);
      out_.push_back('"');
      continue;
    }
    value_.clear();
    if (auto code = normalize_svg_value(*kind, local, a->value, value_, index_); code != SvgReason::ok) return code;
    write_attribute(out_, local, value_);
  }
  const bool is_use = name == "use";
  if (!is_use && !is_gradient_element(name)) return SvgReason::ok;
  const XmlDocumentAttribute* candidate = plain_href ? plain_href : xlink_href;
  if (!candidate) return SvgReason::ok;
  auto ref = parse_svg_href(candidate->value);
  if (!ref) return ref.error();
  if (!*ref) return SvgReason::ok;
  if (auto code = check_reference_target(**ref, is_use ? "use" : "gradient", index_); code != SvgReason::ok)
    return code;
  value_.clear();
  value_.push_back('#');
  value_.append(**ref);
  write_attribute(out_, "href", value_);
  return SvgReason::ok;
}

// The canonical path data, measured segment by segment as it is written.
void Rewriter::write_measured_path_data(std::string_view value) {
  const std::size_t offset = out_.size();
  SvgPathMeasurer measurer;
  PathReader reader(value);
  PathSegment seg;
  while (reader.read(seg)) {
    write_svg_path_segment(out_, seg);
    measurer.add(seg);  // once over budget, the rest is only written
  }
  paths_->push_back({offset, out_.size() - offset, measurer.finish()});
}

SvgReason Rewriter::write_style_block() {
  auto sheets = read_svg_stylesheets(doc_);
  if (!sheets) return sheets.error();
  if (sheets->rules.empty()) return SvgReason::ok;
  std::string sheet;
  std::size_t next = 0;
  for (std::uint32_t k = 0; k < sheets->rules.size(); ++k) {
    bool first = true;
    for (; next < sheets->selectors.size() && sheets->selectors[next].rule == k; ++next) {
      const StyleSelector& sel = sheets->selectors[next];
      if (!first) sheet.push_back(',');
      first = false;
      if (sel.name.empty() && sel.classes.empty() && sel.ids.empty()) {
        sheet.push_back('*');
        continue;
      }
      sheet.append(sel.name);
      for (auto c : sel.classes) sheet.append(".").append(c);
      for (auto i : sel.ids) sheet.append("#").append(i);
    }
    sheet.push_back('{');
    if (auto code = sanitize_svg_declarations(sheets->rules[k].block, sheet, index_, declaration_cost_);
        code != SvgReason::ok)
      return code;
    sheet.push_back('}');
  }
  out_.append("<style>");
  escape_svg_text(out_, sheet);
  out_.append("</style>");
  return SvgReason::ok;
}

std::expected<std::string, SvgReason> Rewriter::run() {
  const std::uint32_t root = doc_.root_element;
  if (has_namespace(doc_.node(root).ns) && !in_svg_namespace(doc_, doc_.node(root).ns))
    return std::unexpected(SvgReason::not_svg);
  out_.reserve(std::min(doc_.text_length, kSvgMaxRewriteBytes));
  if (auto code = index_pass(); code != SvgReason::ok) return std::unexpected(code);

  // An open frame names an element; a close frame (closing = true) writes
  // the end tag of one.
  struct Frame {
    std::uint32_t element;
    SvgDisposition parent;
    bool closing;
  };
  std::vector<Frame> stack{{root, SvgDisposition::kept, false}};
  std::vector<std::uint32_t> children;
  while (!stack.empty()) {
    const Frame frame = stack.back();
    stack.pop_back();
    std::string_view name = doc_.node(frame.element).name;
    if (frame.closing) {
      out_.append("</").append(name).append(">");
      continue;
    }
    auto disposition = svg_element_disposition(doc_, frame.element, frame.parent);
    if (!disposition) return std::unexpected(disposition.error());
    element_children(doc_, frame.element, children);
    if (*disposition != SvgDisposition::kept) {
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, *disposition, false});
      continue;
    }
    out_.append("<").append(name);
    const bool is_root = frame.element == root;
    if (is_root) write_attribute(out_, "xmlns", kSvgNamespace);
    if (auto code = write_attributes(frame.element); code != SvgReason::ok) return std::unexpected(code);
    if (is_root) {
      out_.push_back('>');
      if (auto code = write_style_block(); code != SvgReason::ok) return std::unexpected(code);
    } else if (children.empty()) {
      out_.append("/>");
    } else {
      out_.push_back('>');
    }
    if (out_.size() > kSvgMaxRewriteBytes) return std::unexpected(SvgReason::too_large);
    if (is_root || !children.empty()) {
      stack.push_back({frame.element, SvgDisposition::kept, true});
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, SvgDisposition::kept, false});
    }
  }
  return std::move(out_);
}

}  // namespace

std::expected<SvgDisposition, SvgReason> svg_element_disposition(const XmlDocument& doc, std::uint32_t element,
                                                                 SvgDisposition parent) {
  if (parent == SvgDisposition::discarded) return SvgDisposition::discarded;
  const auto& node = doc.node(element);
  if (has_namespace(node.ns) && !in_svg_namespace(doc, node.ns)) return SvgDisposition::discarded;
  std::string_view name = node.name;
  if (name == "metadata") return SvgDisposition::discarded;
  if (svg_element_kind_bit(name) == 0) return std::unexpected(SvgReason::unsupported);
  if (parent == SvgDisposition::dropped) return SvgDisposition::dropped;
  if (name == "desc" || name == "title" || name == "text" || name == "tspan" || name == "image" || name == "style")
    return SvgDisposition::dropped;
  std::uint32_t up = node.parent;
  while (up != kNoNode && !doc.is_element(up)) up = doc.node(up).parent;
  if (up != kNoNode) {
    std::string_view ancestor = doc.node(up).name;
    if (ancestor == "stop") return SvgDisposition::dropped;
    if (is_gradient_element(ancestor) && name != "stop") return SvgDisposition::dropped;
  }
  return SvgDisposition::kept;
}

std::expected<std::string, SvgReason> rewrite_svg_tree(const XmlDocument& doc, std::vector<SvgWrittenPath>* paths) {
  if (paths) paths->clear();
  return Rewriter(doc, paths).run();
}

}  // namespace velmora::raster::svg

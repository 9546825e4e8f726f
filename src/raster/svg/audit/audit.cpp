#include "raster/svg/audit/audit.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/svg/audit/measures.hpp"
#include "raster/svg/reference/references.hpp"
#include "raster/svg/style/style.hpp"
#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::uint64_t kMaxRecords = 32768;
constexpr std::uint64_t kMaxStops = 256;
constexpr std::uint64_t kMaxReferences = 32768;
constexpr std::uint64_t kLookupBudget = 131072;
constexpr std::uint64_t kMaxEdges = 32768;
constexpr std::uint64_t kMaxGradientDepth = 4;
constexpr std::uint64_t kMaxPathDataVolume = 65536;
constexpr double kMaxOutlineStrokeReach = 131072;
constexpr double kMaxShapeStrokeMemory = 16777216;
constexpr std::uint64_t kMaxExpandedCount = 32768;
constexpr std::uint64_t kMaxExpandedVolume = 2097152;
constexpr std::uint64_t kMaxExpandedStroke = 1572864;
constexpr std::uint64_t kMaxExpandedPaint = 33554432;
constexpr std::uint64_t kMaxBboxGradientWork = 6291456;
constexpr std::uint64_t kMaxGradientLayerWork = 134217731;
constexpr std::uint64_t kMaxExpandedDepth = 64;

enum class RefKind : std::uint8_t { use, clip_path, gradient, fill, stroke };
enum class AuditKind : std::uint8_t { shape, container, use, other };

constexpr std::int64_t kUnvisited = -2;
constexpr std::int64_t kSkipped = -1;

struct Record {
  std::optional<std::uint32_t> parent;
  std::vector<std::uint32_t> children;
  std::vector<std::pair<RefKind, std::string_view>> references;
  StyleFlags flags;
  bool fill_set = false, stroke_set = false;
  std::uint64_t fill_stops = 0, fill_depth = 0, stroke_stops = 0, stroke_depth = 0;
  bool fill_bbox = false, stroke_bbox = false;
  std::uint32_t element = 0;
  std::uint64_t volume = 0, style_cost = 0;
  SvgPathMeasure outline;
  std::uint64_t attribute_count = 0, attribute_bytes = 0, inherited_cost = 0, dash_bytes = 0, stroke_cost = 0;
  bool is_metadata = false;
  AuditKind kind = AuditKind::other;
  // Phase 3 and 6.
  std::uint64_t stops = 0, gradient_depth = 1;
  bool bbox_units = false;
  // Phase 5 edge lists.
  std::vector<std::uint32_t> structure;
  std::size_t use_end = 0, clip_end = 0;
  std::vector<std::uint32_t> paint;
  std::size_t fill_end = 0;
  std::uint64_t use_volume = 0;
};

struct Summary {
  std::uint64_t fill_leaves = 0, stroke_leaves = 0, count = 0, volume = 0, style_cost = 0, stroke_cost = 0,
                paint_cost = 0, depth = 0, bbox_gradient_uses = 0, bbox_gradient_stop_uses = 0, gradient_uses = 0,
                layers = 0;
};

AuditKind kind_of(std::string_view name) {
  if (name == "rect" || name == "line" || name == "path" || name == "circle" || name == "ellipse" ||
      name == "polygon" || name == "polyline")
    return AuditKind::shape;
  if (name == "a" || name == "g" || name == "svg" || name == "symbol") return AuditKind::container;
  if (name == "use") return AuditKind::use;
  return AuditKind::other;
}

bool is_vocabulary(std::string_view name) { return svg_element_kind_bit(name) != 0; }
std::uint64_t quarter_square(std::uint64_t n) { return sat_mul(n, n) / 4; }

class Auditor {
 public:
  Auditor(const XmlDocument& doc, SvgKnownPathMeasures known) : doc_(doc), known_(known) {}
  SvgReason run();

 private:
  SvgReason walk();
  SvgReason audit_element(std::uint32_t node, std::optional<std::uint32_t> parent);
  SvgReason attribute(Record& r, std::string_view local, std::string_view value, std::size_t attributes);
  SvgReason gradient_stops();
  SvgReason style_sheets();
  SvgReason resolve();
  SvgReason gradient_chains();
  void paint_targets();
  SvgReason expand();
  SvgReason summarise(std::uint32_t index);

  std::string_view name_of(std::uint32_t record) const { return doc_.node(records_[record].element).name; }

  const XmlDocument& doc_;
  SvgKnownPathMeasures known_;
  std::vector<std::uint64_t> subtree_;
  std::vector<std::int64_t> state_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> ids_;
  std::vector<Record> records_;
  std::vector<Summary> summaries_;
  std::uint64_t style_attribute_total_ = 0;
  std::uint64_t gradient_elements_ = 0;
  StyleSheetSummary sheet_;
};

SvgReason Auditor::run() {
  const std::uint32_t root = doc_.root_element;
  if (root == kNoNode) return SvgReason::malformed;
  if (has_namespace(doc_.node(root).ns) && !in_svg_namespace(doc_, doc_.node(root).ns)) return SvgReason::not_svg;
  const std::size_t n = doc_.nodes.size();
  subtree_.assign(n, 1);
  for (std::size_t i = n; i-- > 1;) {
    const std::uint32_t parent = doc_.nodes[i].parent;
    subtree_[parent] = sat_add(subtree_[parent], subtree_[i]);
  }
  state_.assign(n, kUnvisited);
  for (auto phase : {&Auditor::walk, &Auditor::gradient_stops, &Auditor::style_sheets, &Auditor::resolve,
                     &Auditor::gradient_chains}) {
    if (auto code = (this->*phase)(); code != SvgReason::ok) return code;
  }
  paint_targets();
  return expand();
}

SvgReason Auditor::walk() {
  const std::uint32_t root = doc_.root_element;
  for (std::uint32_t i = root; i < doc_.nodes.size(); ++i) {
    if (i != root && doc_.nodes[i].parent == 0) break;  // past the root's subtree
    if (!doc_.is_element(i)) continue;
    for (auto* a = doc_.attributes_begin(i); a != doc_.attributes_end(i); ++a)
      if (a->local == "id") ids_[a->value].push_back(i);
    std::uint32_t up = doc_.node(i).parent;
    while (up != kNoNode && !doc_.is_element(up)) up = doc_.node(up).parent;
    std::optional<std::uint32_t> parent;
    if (up != kNoNode) {
      const std::int64_t s = state_[up];
      if (s == kSkipped || (s >= 0 && records_[static_cast<std::size_t>(s)].is_metadata)) {
        state_[i] = kSkipped;
        continue;
      }
      if (s >= 0) parent = static_cast<std::uint32_t>(s);
    }
    if (has_namespace(doc_.node(i).ns) && !in_svg_namespace(doc_, doc_.node(i).ns)) {
      state_[i] = kSkipped;
      continue;
    }
    if (auto code = audit_element(i, parent); code != SvgReason::ok) return code;
  }
  return SvgReason::ok;
}

SvgReason Auditor::audit_element(std::uint32_t node, std::optional<std::uint32_t> parent) {
  std::string_view name = doc_.node(node).name;
  if (!is_vocabulary(name)) return SvgReason::unsupported;
  if (records_.size() >= kMaxRecords) return SvgReason::over_budget;
  Record r;
  r.parent = parent;
  r.element = node;
  r.kind = kind_of(name);
  r.is_metadata = name == "metadata";
  const std::size_t attributes = doc_.node(node).attribute_count;
  r.attribute_count = attributes;
  r.volume = name.size();
  for (auto* a = doc_.attributes_begin(node); a != doc_.attributes_end(node); ++a) {
    std::string_view l = a->local;
    if (l != "d" && l != "id" && l != "href" && l != "class" && l != "style" && l != "points")
      r.attribute_bytes = sat_add(r.attribute_bytes, a->value.size());
  }
  const XmlDocumentAttribute* plain_href = nullptr;
  const XmlDocumentAttribute* xlink_href = nullptr;
  for (auto* a = doc_.attributes_begin(node); a != doc_.attributes_end(node); ++a) {
    r.volume = sat_add(r.volume, a->local.size() + a->value.size() + 4);
    if (has_namespace(a->ns)) {
      std::string_view uri = doc_.uri(a->ns);
      if (uri == kSvgNamespace) return SvgReason::unsupported;
      if (uri == kXlinkNamespace) {
        if (a->local == "href") {
          if (!xlink_href) xlink_href = a;
          continue;
        }
        if (a->local != "title") return SvgReason::unsupported;
      } else if (uri == kXmlNamespace) {
        if (a->local != "space" && a->local != "lang") return SvgReason::unsupported;
      }
      continue;  // the names kept from those namespaces have no rule of their own
    }
    if (a->local == "href") {
      if (!plain_href) plain_href = a;
      continue;
    }
    if (auto code = attribute(r, a->local, a->value, attributes); code != SvgReason::ok) return code;
  }
  if (r.kind == AuditKind::use || is_gradient_element(name)) {
    if (const XmlDocumentAttribute* candidate = plain_href ? plain_href : xlink_href) {
      auto ref = parse_svg_href(candidate->value);
      if (!ref) return ref.error();
      if (*ref) r.references.emplace_back(r.kind == AuditKind::use ? RefKind::use : RefKind::gradient, **ref);
    }
  }
  // Element measures: text, outline, path-data volume, child count.
  std::uint64_t child_nodes = 0;
  for (std::uint32_t c = doc_.node(node).first_child; c != kNoNode; c = doc_.node(c).next_sibling) {
    ++child_nodes;
    if (doc_.node(c).kind == XmlNodeKind::text) r.volume = sat_add(r.volume, doc_.node(c).name.size());
  }
  auto outline = measure_svg_element_outline(doc_, node, &known_);
  if (!outline) return outline.error();
  r.outline = *outline;
  const std::uint64_t arcs = to_count(r.outline.arc_segments);
  std::uint64_t data = sat_mul(8, arcs);
  for (auto* a = doc_.attributes_begin(node); a != doc_.attributes_end(node); ++a)
    if ((a->local == "d" || a->local == "points") && plain_or_svg(doc_, a->ns)) data = sat_add(data, a->value.size());
  if (data > kMaxPathDataVolume) return SvgReason::over_budget;
  r.volume = sat_add(sat_add(r.volume, sat_mul(8, arcs)), child_nodes);

  const auto index = static_cast<std::uint32_t>(records_.size());
  if (parent) records_[*parent].children.push_back(index);
  state_[node] = index;
  records_.push_back(std::move(r));
  return SvgReason::ok;
}

SvgReason Auditor::attribute(Record& r, std::string_view local, std::string_view value, std::size_t attributes) {
  auto add_reference = [&](RefKind kind, const std::expected<SvgRef, SvgReason>& ref) {
    if (!ref) return ref.error();
    if (*ref) r.references.emplace_back(kind, **ref);
    return SvgReason::ok;
  };
  if (local == "style") {
    const std::uint64_t len = value.size();
    std::uint64_t cost = quarter_square(len);
    if (contains_ascii_nocase(value, "stroke-")) cost = sat_add(cost, cost);
    style_attribute_total_ = sat_add(style_attribute_total_, cost);
    if (style_attribute_total_ > kSvgStyleCostLimit) return SvgReason::over_budget;
    r.attribute_count =
        sat_add(r.attribute_count, static_cast<std::uint64_t>(std::count(value.begin(), value.end(), ':')));
    r.attribute_bytes = sat_add(r.attribute_bytes, len);
    r.style_cost = sat_add(r.style_cost, sat_add(quarter_square(len), sat_mul(len, attributes + 32)));
    if (auto code = scan_svg_forbidden_words(value); code != SvgReason::ok) return code;
    auto dash = scan_svg_style(value, r.flags);
    if (!dash) return dash.error();
    r.dash_bytes = std::max(r.dash_bytes, *dash);
    std::vector<std::string_view> ids;
    if (auto code = check_svg_references(value, ids); code != SvgReason::ok) return code;
    for (auto id : ids) {
      r.references.emplace_back(RefKind::clip_path, id);
      r.references.emplace_back(RefKind::fill, id);
      r.references.emplace_back(RefKind::stroke, id);
    }
  } else if (local == "fill") {
    if (value != "inherit") r.fill_set = true;
    return add_reference(RefKind::fill, check_paint_url(value));
  } else if (local == "stroke") {
    if (value != "inherit") r.stroke_set = true;
    if (trim_unicode_space(value) != "none") r.flags.stroked = true;
    return add_reference(RefKind::stroke, check_paint_url(value));
  } else if (local == "mask" || local == "marker-start" || local == "marker-mid" || local == "marker-end") {
    if (auto ref = check_reference_url(value); !ref) return ref.error();
  } else if (local == "filter") {
    if (value != "none") return SvgReason::bad_style;
  } else if (local == "clip-path") {
    if (value == "inherit") return SvgReason::bad_style;
    return add_reference(RefKind::clip_path, check_reference_url(value));
  } else if (local == "transform") {
    if (auto m = parse_svg_transform(value); m && (m->b != 0 || m->c != 0)) r.flags.rotated = true;
  } else if (local == "stroke-width") {
    auto w = read_svg_stroke_width(value);
    if (!w) return w.error();
    if (*w > r.flags.max_stroke_width) r.flags.max_stroke_width = *w;
  } else if (local == "stroke-dasharray") {
    auto len = measure_svg_dash_list(value);
    if (!len) return len.error();
    r.dash_bytes = std::max(r.dash_bytes, *len);
  }
  return SvgReason::ok;
}

SvgReason Auditor::gradient_stops() {
  for (auto& r : records_) {
    if (!is_gradient_element(doc_.node(r.element).name)) continue;
    ++gradient_elements_;
    for (std::uint32_t c : r.children)
      if (name_of(c) == "stop") ++r.stops;
    if (r.stops > kMaxStops) return SvgReason::over_budget;
  }
  return SvgReason::ok;
}

SvgReason Auditor::style_sheets() {
  auto sheet = read_svg_stylesheets(doc_);
  if (!sheet) return sheet.error();
  sheet_ = std::move(*sheet);
  const std::uint64_t parts = sheet_.part_count, selectors = sheet_.selectors.size();
  auto value_length = [&](std::uint32_t element, std::string_view local) -> std::uint64_t {
    const auto* a = first_attribute_named(doc_, element, local);
    return a ? a->value.size() : 0;
  };
  // Style totals.
  std::uint64_t total = sheet_.sheet_cost;
  for (auto& r : records_) {
    if (selectors != 0) {
      const std::uint64_t per = sat_add(sat_add((value_length(r.element, "class") + value_length(r.element, "id")) / 2,
                                                sat_mul(2, doc_.node(r.element).attribute_count)),
                                        4);
      r.style_cost = sat_add(r.style_cost, sat_add(sat_mul(parts, per), sat_mul(8, selectors)));
    }
    total = sat_add(total, r.style_cost);
  }
  if (total > kSvgStyleCostLimit) return SvgReason::over_budget;
  if (!records_.empty()) records_[0].style_cost = sat_add(records_[0].style_cost, sheet_.sheet_cost);

  // Dash volume.
  std::uint64_t dash = sheet_.dash_length;
  for (const auto& r : records_) dash = std::max(dash, r.dash_bytes);
  for (auto& r : records_)
    if (r.kind == AuditKind::shape || r.kind == AuditKind::use) r.volume = sat_add(r.volume, dash);

  // Stroke checks.
  double width = sheet_.flags.max_stroke_width;
  bool stroked = sheet_.flags.stroked, rotated = sheet_.flags.rotated;
  for (const auto& r : records_) {
    if (r.flags.max_stroke_width > width) width = r.flags.max_stroke_width;
    stroked = stroked || r.flags.stroked;
    rotated = rotated || r.flags.rotated;
  }
  if (stroked && rotated) return SvgReason::over_budget;
  if (stroked) {
    const double w = std::max(width, 1.0) * 0.5;
    const double k = std::min(std::sqrt(4 * w) + 1, 32.0);
    for (auto& r : records_) {
      if (r.kind != AuditKind::shape) continue;
      const auto& m = r.outline;
      const double reach = (m.extent + w) * 4;
      if (!(reach <= kMaxOutlineStrokeReach)) return SvgReason::over_budget;
      const double cost = m.segments * (2 * k + 4) + 16 + m.subpaths * 4 * k + m.curves * (4 * k + 64) + m.length * 4;
      if (!(cost * 48 <= kMaxShapeStrokeMemory)) return SvgReason::over_budget;
      r.stroke_cost = to_count(cost);
    }
  }

  // Selector matching, and the references of all elements.
  std::uint64_t references = 0;
  std::vector<std::string_view> classes;
  for (auto& r : records_) {
    bool too_many = false;
    if (selectors != 0) {
      classes.clear();
      if (const auto* c = first_attribute_named(doc_, r.element, "class")) {
        std::string_view v = c->value;
        std::size_t p = 0;
        while (p < v.size()) {
          while (p < v.size() && is_css_space(v[p])) ++p;
          std::size_t e = p;
          while (e < v.size() && !is_css_space(v[e])) ++e;
          if (e > p) classes.push_back(v.substr(p, e - p));
          p = e;
        }
        std::sort(classes.begin(), classes.end());
      }
      const auto* id_attribute = first_attribute_named(doc_, r.element, "id");
      std::string_view name = doc_.node(r.element).name;
      const std::uint64_t attributes = doc_.node(r.element).attribute_count;
      for (const auto& sel : sheet_.selectors) {
        if (!sel.name.empty() && sel.name != name) continue;
        bool match = true;
        for (auto c : sel.classes) match = match && std::binary_search(classes.begin(), classes.end(), c);
        for (auto id : sel.ids) match = match && id_attribute && id_attribute->value == id;
        if (!match) continue;
        const StyleRule& rule = sheet_.rules[sel.rule];
        const std::uint64_t block = rule.block.size();
        r.style_cost = sat_add(r.style_cost, sat_mul(block, attributes + 32));
        r.attribute_count = sat_add(r.attribute_count, rule.colons);
        r.attribute_bytes = sat_add(r.attribute_bytes, block);
        if (r.references.size() + 3 * rule.ids.size() > kMaxReferences) {
          too_many = true;
          continue;
        }
        for (auto id : rule.ids) {
          r.references.emplace_back(RefKind::clip_path, id);
          r.references.emplace_back(RefKind::fill, id);
          r.references.emplace_back(RefKind::stroke, id);
        }
      }
    }
    if (too_many) return SvgReason::over_budget;
    references = sat_add(references, r.references.size());
    if (references > kMaxReferences) return SvgReason::over_budget;
  }

  // Inherited costs: parents come before their children.
  for (auto& r : records_) {
    if (!r.parent) continue;
    const Record& p = records_[*r.parent];
    r.inherited_cost =
        sat_add(sat_add(sat_add(p.inherited_cost, 20), sat_mul(2, std::min<std::uint64_t>(p.attribute_count, 256))),
                sat_mul(2, p.attribute_bytes));
  }
  return SvgReason::ok;
}

SvgReason Auditor::resolve() {
  std::uint64_t lookups = kLookupBudget;
  std::uint64_t edges = 0;
  for (auto& r : records_) {
    auto targets = [&](RefKind kind, std::vector<std::uint32_t>& out) -> SvgReason {
      for (const auto& [k, id] : r.references) {
        if (k != kind) continue;
        auto it = ids_.find(id);
        if (it == ids_.end()) continue;
        for (std::uint32_t node : it->second) {
          if (lookups == 0) return SvgReason::over_budget;
          --lookups;
          if (state_[node] < 0) return SvgReason::unsupported;
          std::string_view name = doc_.node(node).name;
          const bool suits =
              kind == RefKind::use || (kind == RefKind::clip_path ? name == "clipPath" : is_gradient_element(name));
          if (!suits) continue;
          out.push_back(static_cast<std::uint32_t>(state_[node]));
          if (kind == RefKind::use) r.use_volume = sat_add(r.use_volume, subtree_[node]);
        }
      }
      return SvgReason::ok;
    };
    r.structure = r.children;
    SvgReason code;
    if ((code = targets(RefKind::use, r.structure)) != SvgReason::ok) return code;
    r.use_end = r.structure.size();
    if ((code = targets(RefKind::clip_path, r.structure)) != SvgReason::ok) return code;
    r.clip_end = r.structure.size();
    if ((code = targets(RefKind::gradient, r.structure)) != SvgReason::ok) return code;
    if ((code = targets(RefKind::fill, r.paint)) != SvgReason::ok) return code;
    r.fill_end = r.paint.size();
    if ((code = targets(RefKind::stroke, r.paint)) != SvgReason::ok) return code;
    edges = sat_add(edges, r.structure.size() + r.paint.size());
    if (edges > kMaxEdges) return SvgReason::over_budget;
    r.volume = sat_add(r.volume, r.use_volume);
  }
  return SvgReason::ok;
}

SvgReason Auditor::gradient_chains() {
  enum : std::uint8_t { unvisited, open, done };
  std::vector<std::uint8_t> state(records_.size(), unvisited);
  std::vector<std::pair<std::uint32_t, std::size_t>> stack;
  for (std::uint32_t start = 0; start < records_.size(); ++start) {
    if (records_[start].clip_end == records_[start].structure.size() || state[start] != unvisited) continue;
    state[start] = open;
    stack.assign(1, {start, 0});
    while (!stack.empty()) {
      auto& [index, next] = stack.back();
      Record& r = records_[index];
      if (next < r.structure.size()) {
        const std::uint32_t t = r.structure[next++];
        if (state[t] == open) return SvgReason::cycle;
        if (state[t] == unvisited) {
          state[t] = open;
          stack.emplace_back(t, 0);
        }
        continue;
      }
      if (r.clip_end < r.structure.size()) {
        std::uint64_t depth = 0;
        for (std::size_t e = r.clip_end; e < r.structure.size(); ++e) {
          const Record& t = records_[r.structure[e]];
          depth = std::max(depth, t.gradient_depth);
          r.stops = std::max(r.stops, t.stops);
        }
        r.gradient_depth = sat_add(depth, 1);
        if (r.gradient_depth > kMaxGradientDepth) return SvgReason::over_budget;
      }
      state[index] = done;
      stack.pop_back();
    }
  }
  return SvgReason::ok;
}

void Auditor::paint_targets() {
  for (auto& r : records_) {
    if (!is_gradient_element(doc_.node(r.element).name)) continue;
    r.bbox_units = true;
    for (auto* a = doc_.attributes_begin(r.element); a != doc_.attributes_end(r.element); ++a) {
      if (a->local != "gradientUnits") continue;
      std::string_view uri = doc_.uri(a->ns);
      if (has_namespace(a->ns) && uri != kSvgNamespace && uri != kXlinkNamespace && uri != kXmlNamespace) continue;
      r.bbox_units = a->value != "userSpaceOnUse";
      break;
    }
  }
  for (auto& r : records_) {
    for (std::size_t e = 0; e < r.paint.size(); ++e) {
      const Record& t = records_[r.paint[e]];
      if (e < r.fill_end) {
        r.fill_stops = std::max(r.fill_stops, t.stops);
        r.fill_depth = std::max(r.fill_depth, t.gradient_depth);
        r.fill_bbox = r.fill_bbox || t.bbox_units;
      } else {
        r.stroke_stops = std::max(r.stroke_stops, t.stops);
        r.stroke_depth = std::max(r.stroke_depth, t.gradient_depth);
        r.stroke_bbox = r.stroke_bbox || t.bbox_units;
      }
    }
  }
}

SvgReason Auditor::summarise(std::uint32_t index) {
  const Record& r = records_[index];
  Summary s;
  s.count = 1;
  s.volume = r.volume;
  s.style_cost = r.style_cost;
  s.stroke_cost = r.stroke_cost;
  std::uint64_t depth = 0, fill_leaves = 0, stroke_leaves = 0;
  for (std::size_t e = 0; e < r.clip_end; ++e) {
    const Summary& t = summaries_[r.structure[e]];
    s.count = sat_add(s.count, t.count);
    s.volume = sat_add(s.volume, t.volume);
    s.style_cost = sat_add(s.style_cost, t.style_cost);
    s.stroke_cost = sat_add(s.stroke_cost, t.stroke_cost);
    s.paint_cost = sat_add(s.paint_cost, t.paint_cost);
    s.bbox_gradient_uses = sat_add(s.bbox_gradient_uses, t.bbox_gradient_uses);
    s.bbox_gradient_stop_uses = sat_add(s.bbox_gradient_stop_uses, t.bbox_gradient_stop_uses);
    s.gradient_uses = sat_add(s.gradient_uses, t.gradient_uses);
    s.layers = sat_add(s.layers, t.layers);
    depth = std::max(depth, t.depth);
    if (e < r.use_end) {
      fill_leaves = sat_add(fill_leaves, t.fill_leaves);
      stroke_leaves = sat_add(stroke_leaves, t.stroke_leaves);
    }
  }
  s.depth = sat_add(depth, 1);
  const std::uint64_t own =
      sat_add(sat_add(sat_mul(2, r.attribute_bytes), sat_mul(2, std::min<std::uint64_t>(r.attribute_count, 256))), 20);
  s.paint_cost = sat_add(s.paint_cost, sat_mul(own, s.count));
  for (std::size_t e = r.use_end; e < r.clip_end; ++e)
    s.paint_cost =
        sat_add(s.paint_cost, sat_mul(summaries_[r.structure[e]].count, records_[r.structure[e]].inherited_cost));
  const bool clipped = r.clip_end > r.use_end;
  if (r.kind == AuditKind::use) {
    s.layers = sat_add(s.layers, clipped ? 2 : 1);
  } else {
    bool nested_svg = false;
    if (doc_.node(r.element).name == "svg") {
      std::uint32_t up = doc_.node(r.element).parent;
      while (up != kNoNode && !doc_.is_element(up)) up = doc_.node(up).parent;
      nested_svg = up != kNoNode;
    }
    s.layers = sat_add(s.layers, (nested_svg ? 1 : 0) + (clipped ? 1 : 0));
  }
  switch (r.kind) {
    case AuditKind::shape:
      s.fill_leaves = 1, s.stroke_leaves = 1;
      break;
    case AuditKind::container:
      s.fill_leaves = fill_leaves, s.stroke_leaves = stroke_leaves;
      break;
    case AuditKind::use:
      s.fill_leaves = sat_add(fill_leaves, 1), s.stroke_leaves = sat_add(stroke_leaves, 1);
      break;
    case AuditKind::other:
      break;
  }
  auto paint = [&](std::uint64_t leaves, std::uint64_t stops, std::uint64_t gradient_depth, bool bbox) {
    const std::uint64_t work = sat_mul(leaves, sat_add(sat_mul(128, gradient_depth), sat_mul(64, stops)));
    if (stops != 0) {
      const std::uint64_t bbox_leaves = bbox ? leaves : 0;
      s.bbox_gradient_uses = sat_add(s.bbox_gradient_uses, bbox_leaves);
      s.bbox_gradient_stop_uses = sat_add(s.bbox_gradient_stop_uses, sat_mul(bbox_leaves, stops));
      s.gradient_uses = sat_add(s.gradient_uses, leaves);
    }
    return work;
  };
  const std::uint64_t fill_work = paint(s.fill_leaves, r.fill_stops, r.fill_depth, r.fill_bbox);
  const std::uint64_t stroke_work = paint(s.stroke_leaves, r.stroke_stops, r.stroke_depth, r.stroke_bbox);
  s.paint_cost = sat_add(s.paint_cost, sat_add(fill_work, stroke_work));
  if (r.fill_set) s.fill_leaves = 0;
  if (r.stroke_set) s.stroke_leaves = 0;
  if (s.count > kMaxExpandedCount || s.volume > kMaxExpandedVolume || s.style_cost > kSvgStyleCostLimit ||
      s.stroke_cost > kMaxExpandedStroke || s.paint_cost > kMaxExpandedPaint ||
      sat_add(sat_mul(256, s.bbox_gradient_uses), sat_mul(12, s.bbox_gradient_stop_uses)) > kMaxBboxGradientWork ||
      sat_add(sat_mul(s.gradient_uses, sat_add(s.bbox_gradient_uses, gradient_elements_)),
              sat_mul(s.layers, s.layers)) > kMaxGradientLayerWork)
    return SvgReason::over_budget;
  if (s.depth > kMaxExpandedDepth) return SvgReason::too_deep;
  summaries_[index] = s;
  return SvgReason::ok;
}

SvgReason Auditor::expand() {
  if (records_.empty()) return SvgReason::ok;
  enum : std::uint8_t { unvisited, open, done };
  std::vector<std::uint8_t> state(records_.size(), unvisited);
  summaries_.assign(records_.size(), Summary{});
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{0, 0}};
  state[0] = open;
  while (!stack.empty()) {
    auto& [index, next] = stack.back();
    const Record& r = records_[index];
    if (next < r.structure.size()) {
      const std::uint32_t t = r.structure[next++];
      if (state[t] == open) return SvgReason::cycle;
      if (state[t] == unvisited) {
        state[t] = open;
        stack.emplace_back(t, 0);
      }
      continue;
    }
    if (auto code = summarise(index); code != SvgReason::ok) return code;
    state[index] = done;
    stack.pop_back();
  }
  return SvgReason::ok;
}

}  // namespace

SvgReason audit_svg(const XmlDocument& doc, SvgKnownPathMeasures known) { return Auditor(doc, known).run(); }

}  // namespace velmora::raster::svg

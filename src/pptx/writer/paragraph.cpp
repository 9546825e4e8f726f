#include "pptx/writer/paragraph.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "pptx/content/readers.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/writer/run_properties.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::writer {

using xml::XmlElement;
using xml::XmlNode;

namespace {

// Above this many code-point pairs the middle is replaced whole instead of
// diffed, which bounds the diff table.
constexpr std::size_t kMaxDiffPairs = 1'048'576;

constexpr std::string_view kLineFeed = "\n";

// A stretch of one run's text between line feeds, or one line feed (a break).
struct Piece {
  std::string_view text;
  const RunPatch* run;
  bool is_break;
};

std::vector<Piece> cut_pieces(const std::vector<RunPatch>& runs) {
  std::vector<Piece> pieces;
  for (const RunPatch& run : runs) {
    const std::string_view text = run.text;
    std::size_t start = 0;
    while (true) {
      const std::size_t line_feed = text.find('\n', start);
      const std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed;
      if (end > start) pieces.push_back({text.substr(start, end - start), &run, false});
      if (line_feed == std::string_view::npos) break;
      pieces.push_back({kLineFeed, &run, true});
      start = line_feed + 1;
    }
  }
  return pieces;
}

bool is_run_element(std::string_view local) { return local == "r" || local == "br" || local == "fld"; }

// A line feed for a break; for a run or field the text of its first "t".
std::string existing_run_text(const XmlElement& element) {
  if (xml::local_name(element.name) == "br") return std::string(kLineFeed);
  const XmlElement* t = xml::child_by_local_name(element, "t");
  return t ? xml::element_text_owned(*t) : std::string();
}

XmlElement write_run(const Piece& piece, std::string_view text, const XmlElement* existing_rpr,
                     const ColorContext& colors, std::string_view prefix) {
  XmlElement run(qualified_name(prefix, piece.is_break ? "br" : "r"));
  if (auto rpr = write_run_properties(piece.run->properties, piece.is_break, existing_rpr, colors, prefix))
    run.children.emplace_back(std::move(*rpr));
  if (!piece.is_break) run.children.emplace_back(xml::with_text(XmlElement(qualified_name(prefix, "t")), text));
  return run;
}

// The source run elements of a paragraph with what the matching needs.
class SourceRuns {
 public:
  SourceRuns(std::vector<XmlElement> elements, const ColorContext& colors)
      : elements_(std::move(elements)), colors_(colors), properties_(elements_.size()) {
    texts_.reserve(elements_.size());
    for (const XmlElement& e : elements_) texts_.push_back(existing_run_text(e));
  }

  std::size_t size() const { return elements_.size(); }
  XmlElement& element(std::size_t k) { return elements_[k]; }
  const std::string& text(std::size_t k) const { return texts_[k]; }
  std::string_view local(std::size_t k) const { return xml::local_name(elements_[k].name); }
  const XmlElement* rpr(std::size_t k) const { return xml::child_by_local_name(elements_[k], "rPr"); }

  // A break matches every break; a run or field matches a text piece with
  // the same text and the same formatting as far as the model describes it
  // (equal colours resolve alike, so only differing ones are resolved).
  bool matches(std::size_t k, const Piece& piece) {
    const bool is_break = local(k) == "br";
    if (piece.is_break || is_break) return piece.is_break && is_break;
    if (texts_[k] != piece.text) return false;
    if (!properties_[k]) properties_[k] = content::read_run_properties(rpr(k));
    const model::RunProperties& a = *properties_[k];
    const model::RunProperties& b = piece.run->properties;
    return a.fontSizePt == b.fontSizePt && a.spacingPt == b.spacingPt && a.baselinePct == b.baselinePct &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.caps == b.caps &&
           a.fontFamily == b.fontFamily &&
           (a.color == b.color ||
            style::resolve_color_hex(a.color, colors_.theme()) == style::resolve_color_hex(b.color, colors_.theme()));
  }

 private:
  std::vector<XmlElement> elements_;
  std::vector<std::string> texts_;
  const ColorContext& colors_;
  std::vector<std::optional<model::RunProperties>> properties_;
};

// ---- character diff ---------------------------------------------------------

enum class OpKind { keep, remove, insert };

struct Op {
  OpKind kind;
  std::size_t bytes;
};

void push_op(std::vector<Op>& ops, OpKind kind, std::size_t bytes) {
  if (bytes == 0) return;
  if (!ops.empty() && ops.back().kind == kind)
    ops.back().bytes += bytes;
  else
    ops.push_back({kind, bytes});
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code points of a UTF-8 text as byte slices (a stray continuation byte
// stays with the code point before it).
std::vector<std::string_view> code_points(std::string_view text) {
  std::vector<std::string_view> points;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i + 1;
    while (j < text.size() && is_continuation(text[j])) ++j;
    points.push_back(text.substr(i, j - i));
    i = j;
  }
  return points;
}

std::size_t total_bytes(const std::vector<std::string_view>& points, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t i = from; i < points.size(); ++i) n += points[i].size();
  return n;
}

// The edit script turning `a` into `b`, lengths in bytes.
std::vector<Op> edit_script(std::string_view a_text, std::string_view b_text) {
  std::vector<Op> ops;
  const std::vector<std::string_view> a = code_points(a_text);
  const std::vector<std::string_view> b = code_points(b_text);
  if (a.empty() || b.empty() || a.size() > kMaxDiffPairs / b.size()) {
    push_op(ops, OpKind::remove, a_text.size());
    push_op(ops, OpKind::insert, b_text.size());
    return ops;
  }
  const std::size_t width = b.size() + 1;
  std::vector<std::uint16_t> lcs((a.size() + 1) * width, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lcs[i * width + j]; };
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      push_op(ops, OpKind::keep, a[i].size());
      ++i, ++j;
    } else if (at(i + 1, j) < at(i, j + 1)) {
      push_op(ops, OpKind::insert, b[j++].size());
    } else {
      push_op(ops, OpKind::remove, a[i++].size());
    }
  }
  push_op(ops, OpKind::remove, total_bytes(a, i));
  push_op(ops, OpKind::insert, total_bytes(b, j));
  return ops;
}

// ---- attribution of the new text to old run elements -----------------------

// The new text up to `end` (exclusive, past the previous segment's end) comes
// from the source run element `element`, kept from it or inserted over it.
struct Segment {
  std::size_t end;
  std::size_t element;
  bool kept;
  bool whole = false;
};

class Segments {
 public:
  void add(std::size_t end, std::size_t element, bool kept) {
    if (end <= last_end()) return;
    if (!list.empty() && list.back().element == element && list.back().kept == kept)
      list.back().end = end;
    else
      list.push_back({end, element, kept});
  }
  std::size_t last_end() const { return list.empty() ? 0 : list.back().end; }
  std::size_t start(std::size_t s) const { return s == 0 ? 0 : list[s - 1].end; }

  std::vector<Segment> list;
};

// Attributes the middle's new text `u` to the old middle elements
// [first, first + ends.size()) whose joined text `t` ends at `ends`.
Segments attribute_middle(std::string_view t, std::string_view u, const std::vector<std::size_t>& ends,
                          std::size_t first) {
  Segments segments;
  // Common prefix and suffix, code point by code point.
  std::size_t cp = std::mismatch(t.begin(), t.begin() + std::min(t.size(), u.size()), u.begin()).first - t.begin();
  while (cp > 0 && cp < t.size() && is_continuation(t[cp])) --cp;
  while (cp > 0 && cp < u.size() && is_continuation(u[cp])) --cp;
  std::size_t cs = 0;
  const std::size_t room = std::min(t.size(), u.size()) - cp;
  while (cs < room && t[t.size() - 1 - cs] == u[u.size() - 1 - cs]) ++cs;
  while (cs > 0 && is_continuation(t[t.size() - cs])) --cs;

  auto holder = [&](std::size_t p) {
    auto it = std::upper_bound(ends.begin(), ends.end(), p);
    return first + (it == ends.end() ? ends.size() - 1 : static_cast<std::size_t>(it - ends.begin()));
  };

  for (std::size_t k = 0; k < ends.size(); ++k) segments.add(std::min(ends[k], cp), first + k, true);
  std::size_t p = cp, q = cp;
  std::size_t replaced = 0;
  std::optional<OpKind> previous;
  for (const Op& op : edit_script(t.substr(cp, t.size() - cp - cs), u.substr(cp, u.size() - cp - cs))) {
    switch (op.kind) {
      case OpKind::keep:
        for (std::size_t left = op.bytes; left > 0;) {
          const std::size_t k = holder(p);
          const std::size_t element_end = ends[k - first];
          const std::size_t len = element_end > p ? std::min(element_end - p, left) : left;
          p += len, q += len, left -= len;
          segments.add(q, k, true);
        }
        break;
      case OpKind::remove:
        replaced = holder(p);
        p += op.bytes;
        break;
      case OpKind::insert: {
        q += op.bytes;
        std::size_t element = replaced;
        if (previous != OpKind::remove)
          element = !segments.list.empty() ? segments.list.back().element : first > 0 ? first - 1 : 0;
        segments.add(q, element, false);
        break;
      }
    }
    previous = op.kind;
  }
  for (std::size_t k = 0; k < ends.size(); ++k)
    if (ends[k] > t.size() - cs) segments.add(ends[k] - (t.size() - cs) + (u.size() - cs), first + k, true);
  return segments;
}

// A field left without text of its own takes over the text a neighbouring
// run kept when that run held the field's very text.
void adopt_fields(Segments& segments, SourceRuns& runs, std::size_t first, std::size_t count) {
  std::vector<bool> used(runs.size(), false);
  for (const Segment& s : segments.list)
    if (s.kept) used[s.element] = true;
  for (std::size_t k = first; k < first + count; ++k) {
    if (runs.local(k) != "fld" || used[k] || runs.text(k).empty()) continue;
    auto adopts = [&](std::size_t neighbour) {
      if (runs.local(neighbour) != "r" || !used[neighbour] || runs.text(neighbour) != runs.text(k)) return false;
      for (Segment& s : segments.list)
        if (s.kept && s.element == neighbour) s.element = k;
      used[neighbour] = false;
      used[k] = true;
      return true;
    };
    const bool has_previous = k > first, has_next = k + 1 < first + count;
    if (has_previous ? adopts(k - 1) : has_next && adopts(k + 1)) continue;
    if (has_previous && has_next) adopts(k + 1);
  }
}

// Marks the segments that carry exactly a field's whole text, then merges
// neighbouring segments of one element except where either is whole.
void mark_whole_fields(Segments& segments, SourceRuns& runs) {
  auto& list = segments.list;
  for (std::size_t s = 0; s < list.size(); ++s) {
    const std::size_t e = list[s].element;
    if (!list[s].kept || runs.local(e) != "fld") continue;
    const auto naming =
        std::count_if(list.begin(), list.end(), [&](const Segment& o) { return o.kept && o.element == e; });
    list[s].whole = naming == 1 && list[s].end - segments.start(s) == runs.text(e).size();
  }
  std::vector<Segment> merged;
  for (const Segment& s : list) {
    if (!merged.empty() && merged.back().element == s.element && !merged.back().whole && !s.whole)
      merged.back().end = s.end;
    else
      merged.push_back(s);
  }
  list = std::move(merged);
}

// The field element carried over with the new text: its name, attributes and
// element children other than its properties and text.
XmlElement copy_field(const XmlElement& field, const Piece& piece, std::string_view text, const ColorContext& colors,
                      std::string_view prefix) {
  XmlElement copy(field.name);
  copy.attributes = field.attributes;
  if (auto rpr =
          write_run_properties(piece.run->properties, false, xml::child_by_local_name(field, "rPr"), colors, prefix))
    copy.children.emplace_back(std::move(*rpr));
  for (const XmlNode& node : field.children) {
    const XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local != "t" && local != "rPr") copy.children.emplace_back(*e);
  }
  copy.children.emplace_back(xml::with_text(XmlElement(qualified_name(prefix, "t")), text));
  return copy;
}

// Writes the middle pieces over the elements the segments name.
void emit_middle(const std::vector<Piece>& pieces, const Segments& segments, SourceRuns& runs,
                 const ColorContext& colors, std::string_view prefix, std::vector<XmlElement>& out) {
  const auto& list = segments.list;
  std::size_t q = 0, s = 0;
  auto current = [&] {
    while (s < list.size() && list[s].end <= q) ++s;
    return s < list.size() ? &list[s] : nullptr;
  };
  auto rpr_of = [&](const Segment* segment) { return segment ? runs.rpr(segment->element) : nullptr; };
  for (const Piece& piece : pieces) {
    if (piece.is_break) {
      out.push_back(write_run(piece, piece.text, rpr_of(current()), colors, prefix));
      q += 1;
      continue;
    }
    for (std::size_t pos = 0; pos < piece.text.size();) {
      const Segment* segment = current();
      const std::size_t part = segment ? std::min(segment->end - q, piece.text.size() - pos) : piece.text.size() - pos;
      const std::string_view text = piece.text.substr(pos, part);
      if (segment && segment->whole && q == segments.start(s) && q + part == segment->end)
        out.push_back(copy_field(runs.element(segment->element), piece, text, colors, prefix));
      else
        out.push_back(write_run(piece, text, rpr_of(segment), colors, prefix));
      pos += part;
      q += part;
    }
  }
}

std::size_t piece_bytes(const std::vector<Piece>& pieces, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += pieces[i].text.size();
  return n;
}

std::size_t run_bytes(const SourceRuns& runs, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += runs.text(i).size();
  return n;
}

// The runs of the new paragraph over the source runs: whole runs matched from
// the front and the back stay as they are, the middle is diffed.
std::vector<XmlElement> write_runs(const std::vector<Piece>& pieces, SourceRuns& runs, const ColorContext& colors,
                                   std::string_view prefix) {
  const std::size_t n = runs.size(), m = pieces.size();
  std::vector<XmlElement> out;
  if (n == 0) {
    for (const Piece& piece : pieces) out.push_back(write_run(piece, piece.text, nullptr, colors, prefix));
    return out;
  }
  // Where a run could also match the next old run, the remaining text
  // lengths decide whether the old run was kept or dropped.
  std::size_t prefix_len = 0;
  while (prefix_len < m && runs.matches(prefix_len, pieces[prefix_len])) {
    const std::size_t i = prefix_len;
    if (i == n - 1) {
      prefix_len = n;
      break;
    }
    if (runs.matches(i + 1, pieces[i]) && piece_bytes(pieces, i + 1, m) < run_bytes(runs, i + 1, n)) break;
    ++prefix_len;
  }
  std::size_t suffix_len = 0;
  while (suffix_len < n - prefix_len && suffix_len < m - prefix_len) {
    const std::size_t e = n - 1 - suffix_len, p = m - 1 - suffix_len;
    if (!runs.matches(e, pieces[p])) break;
    if (prefix_len < e && runs.matches(e - 1, pieces[p]) &&
        piece_bytes(pieces, prefix_len, p) < run_bytes(runs, prefix_len, e))
      break;
    ++suffix_len;
  }

  const std::size_t middle_end = n - suffix_len;
  std::string old_text, new_text;
  std::vector<std::size_t> ends;
  for (std::size_t k = prefix_len; k < middle_end; ++k) {
    old_text += runs.text(k);
    ends.push_back(old_text.size());
  }
  const std::vector<Piece> middle(pieces.begin() + prefix_len, pieces.end() - suffix_len);
  for (const Piece& piece : middle) new_text += piece.text;

  Segments segments = attribute_middle(old_text, new_text, ends, prefix_len);
  adopt_fields(segments, runs, prefix_len, ends.size());
  mark_whole_fields(segments, runs);
  std::vector<XmlElement> emitted;
  emit_middle(middle, segments, runs, colors, prefix, emitted);

  for (std::size_t k = 0; k < prefix_len; ++k) out.push_back(std::move(runs.element(k)));
  for (XmlElement& e : emitted) out.push_back(std::move(e));
  for (std::size_t k = middle_end; k < n; ++k) out.push_back(std::move(runs.element(k)));
  return out;
}

// ---- paragraph properties ----------------------------------------------------

std::optional<XmlElement> bullet_element(const std::optional<model::Bullet>& bullet, std::string_view prefix) {
  if (!bullet) return std::nullopt;
  return std::visit(
      [&](const auto& b) -> XmlElement {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, model::BulletCharacter>) {
          return xml::with_attribute(XmlElement(qualified_name(prefix, "buChar")), "char", b.value);
        } else if constexpr (std::is_same_v<B, model::BulletAutoNumber>) {
          XmlElement e = xml::with_attribute(XmlElement(qualified_name(prefix, "buAutoNum")), "type", b.scheme);
          if (b.startAt != 1 || b.restart) xml::set_attribute_owned(e, "startAt", format_signed_integer(b.startAt));
          return e;
        } else {
          return XmlElement(qualified_name(prefix, "buNone"));
        }
      },
      *bullet);
}

void write_paragraph_properties(const ParagraphPatch& patch, std::vector<XmlNode>& others, std::string_view prefix) {
  auto is_ppr = [](const XmlNode& n) { return n.element() && xml::local_name(n.element()->name) == "pPr"; };
  auto found = std::find_if(others.begin(), others.end(), is_ppr);
  if (found == others.end()) {
    if (patch.level == 0 && !patch.alignment && !patch.bullet) return;
    found = others.emplace(others.begin(), XmlElement(qualified_name(prefix, "pPr")));
  }
  XmlElement& ppr = *found->element();
  if (patch.alignment)
    xml::set_attribute(ppr, "algn", *patch.alignment);
  else
    xml::remove_attribute(ppr, "algn");
  if (patch.level != 0)
    xml::set_attribute_owned(ppr, "lvl", format_signed_integer(patch.level));
  else
    xml::remove_attribute(ppr, "lvl");
  remove_children_named(ppr, {"buAutoNum", "buNone", "buChar"});
  if (auto bullet = bullet_element(patch.bullet, prefix)) {
    auto before = std::find_if(ppr.children.begin(), ppr.children.end(), [](const XmlNode& n) {
      const XmlElement* e = n.element();
      if (!e) return false;
      const std::string_view local = xml::local_name(e->name);
      return local == "tabLst" || local == "defRPr" || local == "extLst";
    });
    ppr.children.emplace(before, std::move(*bullet));
  }
}

}  // namespace

XmlElement write_paragraphs(const ParagraphPatch& patch, std::optional<XmlElement> source, const ColorContext& colors,
                            std::string_view prefix) {
  XmlElement paragraph = source ? std::move(*source) : XmlElement(qualified_name(prefix, "p"));
  std::vector<XmlElement> run_elements;
  std::vector<XmlNode> others;
  for (XmlNode& node : paragraph.children) {
    if (XmlElement* e = node.element(); e && is_run_element(xml::local_name(e->name)))
      run_elements.push_back(std::move(*e));
    else if (const xml::XmlName* text = node.text(); !text || !xml::is_all_white_space(*text))
      others.push_back(std::move(node));
  }
  paragraph.children.clear();

  if (!patch.sourceIndex || patch.propertiesChanged) write_paragraph_properties(patch, others, prefix);

  SourceRuns runs(std::move(run_elements), colors);
  std::vector<XmlElement> written = write_runs(cut_pieces(patch.runs), runs, colors, prefix);

  auto end_properties = std::find_if(others.begin(), others.end(), [](const XmlNode& n) {
    return n.element() && xml::local_name(n.element()->name) == "endParaRPr";
  });
  const std::size_t at = end_properties - others.begin();
  paragraph.children.reserve(others.size() + written.size());
  for (std::size_t i = 0; i < at; ++i) paragraph.children.push_back(std::move(others[i]));
  for (XmlElement& e : written) paragraph.children.emplace_back(std::move(e));
  for (std::size_t i = at; i < others.size(); ++i) paragraph.children.push_back(std::move(others[i]));
  return paragraph;
}

}  // namespace velmora::pptx::writer

#include "pptx/writer/comment_patches.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "json/try.hpp"
#include "pptx/writer/comment_writers.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/staging.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::pptx::writer {
namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

void escape_attribute_value(std::string_view value, std::string& out) {
  for (const char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.push_back(c);
    }
  }
}

// An optional sign and digits only; anything else, or an overflow, is 0.
std::int64_t signed_or_zero(const xml::XmlName* text) {
  if (text == nullptr) return 0;
  std::string_view digits = *text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) return magnitude <= kMax + 1 ? static_cast<std::int64_t>(0 - magnitude) : 0;
  return magnitude <= kMax ? static_cast<std::int64_t>(magnitude) : 0;
}

// The element children of a tree element paired with the spans of its
// child elements, up to the shorter of the two.
struct ChildElement {
  const xml::XmlElement* element;
  const xml::XmlElementSpan* span;
};
std::vector<ChildElement> child_elements(const xml::XmlElement& element, const xml::XmlElementSpan& span) {
  std::vector<ChildElement> out;
  auto next = span.children.begin();
  for (const xml::XmlNode& node : element.children) {
    if (next == span.children.end()) break;
    if (const xml::XmlElement* child = node.element()) out.push_back({child, &*next++});
  }
  return out;
}

const ChildElement* first_named(const std::vector<ChildElement>& children,
                                std::initializer_list<std::string_view> locals) {
  for (const ChildElement& child : children)
    if (std::ranges::find(locals, xml::local_name(child.element->name)) != locals.end()) return &child;
  return nullptr;
}

std::string_view flavor_prefix(model::CommentFlavor flavor) {
  return flavor == model::CommentFlavor::legacy ? "p" : "p188";
}
std::string_view flavor_namespace(model::CommentFlavor flavor) {
  return flavor == model::CommentFlavor::legacy ? kPresentationMlNamespace : kComments2018Namespace;
}

xml::XmlElement with_modern_declarations(xml::XmlElement element) {
  xml::set_attribute(element, "xmlns:p188", kComments2018Namespace);
  xml::set_attribute(element, "xmlns:a", kDrawingMlNamespace);
  xml::set_attribute(element, "xmlns:pc", kCommand2013Namespace);
  return element;
}

// The key that matches an existing comment element with its entry.
std::string comment_key(const xml::XmlElement& element, model::CommentFlavor flavor) {
  const auto value = [&](std::string_view name, std::string_view absent) {
    const xml::XmlName* v = xml::attribute(element, name);
    return std::string(v ? v->view() : absent);
  };
  if (flavor == model::CommentFlavor::modern) return value("id", "");
  return value("authorId", "0") + ":" + value("idx", "1");
}

void patch_position(CommentPatches& patches, const ChildElement& comment, const std::vector<ChildElement>& children,
                    model::CommentFlavor flavor, const CommentEntry& entry) {
  const bool legacy = flavor == model::CommentFlavor::legacy;
  const std::int64_t x = legacy ? legacy_comment_coordinate(entry.x) : entry.x;
  const std::int64_t y = legacy ? legacy_comment_coordinate(entry.y) : entry.y;
  if (const ChildElement* pos = first_named(children, {"pos"})) {
    if (signed_or_zero(xml::attribute(*pos->element, "x")) != x)
      attribute_patch(patches, *pos->element, *pos->span, "x", std::to_string(x));
    if (signed_or_zero(xml::attribute(*pos->element, "y")) != y)
      attribute_patch(patches, *pos->element, *pos->span, "y", std::to_string(y));
    return;
  }
  if (x == 0 && y == 0) return;
  xml::XmlElement pos(std::string(flavor_prefix(flavor)) + ":pos");
  xml::set_attribute_owned(pos, "x", std::to_string(x));
  xml::set_attribute_owned(pos, "y", std::to_string(y));
  xml::set_attribute(pos, "xmlns:" + std::string(flavor_prefix(flavor)), flavor_namespace(flavor));
  const std::string text = xml::to_xml_fragment(pos);
  if (const ChildElement* before = first_named(children, {"text", "txBody", "extLst", "replyLst"})) {
    patches.patches.push_back({before->span->start, before->span->start, text});
  } else {
    element_patch(patches, *comment.element, *comment.span, text);
  }
}

// Adds new children to a list: before its extension list, which the schemas
// keep last, else at the end of its content.
void append_to_list(CommentPatches& patches, const xml::XmlElement& list, const xml::XmlElementSpan& span,
                    std::string_view text) {
  if (text.empty()) return;
  const std::vector<ChildElement> children = child_elements(list, span);
  if (const ChildElement* extensions = first_named(children, {"extLst"})) {
    patches.patches.push_back({extensions->span->start, extensions->span->start, std::string(text)});
    return;
  }
  element_patch(patches, list, span, text);
}

}  // namespace

std::expected<ScannedCommentPart, PackageError> scan_comment_part(std::string_view text, std::string_view part,
                                                                  ParseBudget& budget) {
  xml::XmlPartWithSpans parsed = VELMORA_TRY(xml::parse_xml_part_with_spans(text, part, budget));
  if (!parsed.span)
    return std::unexpected(write_failed_error(part, "comment parts in encodings other than UTF-8 cannot be patched"));
  return ScannedCommentPart{std::move(parsed.root), std::move(*parsed.span)};
}

void attribute_patch(CommentPatches& patches, const xml::XmlElement& element, const xml::XmlElementSpan& span,
                     std::string_view name, std::string_view value) {
  if (const xml::XmlName* current = xml::attribute(element, name); current && *current == value) return;
  std::string escaped;
  escape_attribute_value(value, escaped);
  const std::string_view text = patches.source;
  std::size_t at = span.start + 1 + element.name.size();
  const std::size_t stop = span.content_start;
  while (at < stop) {
    if (is_xml_space(text[at])) {
      ++at;
      continue;
    }
    if (text[at] == '/' || text[at] == '>') break;
    const std::size_t name_start = at;
    while (at < stop && !is_xml_space(text[at]) && text[at] != '=') ++at;
    const std::string_view found = text.substr(name_start, at - name_start);
    while (at < stop && is_xml_space(text[at])) ++at;
    ++at;  // the "="
    while (at < stop && is_xml_space(text[at])) ++at;
    if (at >= stop) break;
    const char quote = text[at];
    const std::size_t value_start = at + 1;
    const std::size_t value_end = text.find(quote, value_start);
    if (value_end == std::string_view::npos || value_end >= stop) break;
    if (found == name) {
      patches.patches.push_back({value_start, value_end, std::move(escaped)});
      return;
    }
    at = value_end + 1;
  }
  std::string inserted(" ");
  inserted.append(name).append("=\"").append(escaped).push_back('"');
  patches.patches.push_back({at, at, std::move(inserted)});
}

void element_patch(CommentPatches& patches, const xml::XmlElement& element, const xml::XmlElementSpan& span,
                   std::string_view text) {
  if (text.empty()) return;
  if (!span.is_empty_element()) {
    patches.patches.push_back({span.content_end, span.content_end, std::string(text)});
    return;
  }
  std::string end_tag("</");
  end_tag.append(element.name).push_back('>');
  // The patches of this element come after those of everything before it.
  for (auto it = patches.patches.rbegin(); it != patches.patches.rend() && it->start >= span.start; ++it) {
    if (it->start == span.end - 2 && it->end == span.end) {
      it->text.insert(it->text.size() - end_tag.size(), text);
      return;
    }
  }
  std::string replacement(">");
  replacement.append(text).append(end_tag);
  patches.patches.push_back({span.end - 2, span.end, std::move(replacement)});
}

std::string apply_comment_patches(const CommentPatches& patches) {
  std::vector<const CommentPatch*> order;
  order.reserve(patches.patches.size());
  for (const CommentPatch& patch : patches.patches) order.push_back(&patch);
  std::ranges::stable_sort(order, [](const CommentPatch* a, const CommentPatch* b) {
    return a->start != b->start ? a->start < b->start : a->end < b->end;
  });
  const std::string_view source = patches.source;
  std::string out;
  out.reserve(source.size());
  std::size_t cursor = 0;
  for (const CommentPatch* patch : order) {
    const std::size_t start = std::max(patch->start, cursor);
    out.append(source.substr(cursor, start - cursor));
    out.append(patch->text);
    cursor = std::max(patch->end, start);
  }
  out.append(source.substr(std::min(cursor, source.size())));
  return out;
}

xml::XmlElement new_comment_element(const CommentEntry& entry, model::CommentFlavor flavor, bool top_level,
                                    std::uint32_t slide_id) {
  if (flavor == model::CommentFlavor::legacy) {
    xml::XmlElement comment = write_legacy_comment(entry);
    xml::set_attribute(comment, "xmlns:p", kPresentationMlNamespace);
    return comment;
  }
  if (top_level) return with_modern_declarations(write_modern_comment(entry, slide_id));
  xml::XmlElement reply = comment_common_attributes("p188:reply", entry);
  reply.children.emplace_back(write_comment_text_body(entry.text));
  return with_modern_declarations(std::move(reply));
}

void patch_comment_list_part(CommentPatches& patches, const xml::XmlElement& list, const xml::XmlElementSpan& span,
                             model::CommentFlavor flavor, const std::vector<CommentEntry>& entries, bool top_level,
                             std::uint32_t slide_id) {
  std::unordered_map<std::string_view, const CommentEntry*> by_id;
  for (const CommentEntry& entry : entries) by_id.try_emplace(entry.id, &entry);
  std::unordered_set<std::string> seen;
  const std::string_view wanted = top_level ? "cm" : "reply";
  for (const ChildElement& child : child_elements(list, span)) {
    if (xml::local_name(child.element->name) != wanted) continue;
    std::string key = comment_key(*child.element, flavor);
    const auto found = by_id.find(key);
    seen.insert(std::move(key));
    if (found == by_id.end()) {
      patches.patches.push_back({child.span->start, child.span->end, {}});
      continue;
    }
    const CommentEntry& entry = *found->second;
    const std::vector<ChildElement> children = child_elements(*child.element, *child.span);
    if (top_level) patch_position(patches, child, children, flavor, entry);
    if (entry.status) attribute_patch(patches, *child.element, *child.span, "status", *entry.status);
    if (!top_level || flavor != model::CommentFlavor::modern) continue;
    if (const ChildElement* replies = first_named(children, {"replyLst"})) {
      patch_comment_list_part(patches, *replies->element, *replies->span, flavor, entry.replies, false, slide_id);
    } else if (!entry.replies.empty()) {
      xml::XmlElement list_element("p188:replyLst");
      xml::set_attribute(list_element, "xmlns:p188", kComments2018Namespace);
      for (const CommentEntry& reply : entry.replies)
        list_element.children.emplace_back(new_comment_element(reply, flavor, false, slide_id));
      const std::string text = xml::to_xml_fragment(list_element);
      if (const ChildElement* body = first_named(children, {"txBody"})) {
        patches.patches.push_back({body->span->start, body->span->start, text});
      } else {
        element_patch(patches, *child.element, *child.span, text);
      }
    }
  }
  std::string added;
  for (const CommentEntry& entry : entries)
    if (!seen.contains(entry.id))
      xml::write_xml_element(new_comment_element(entry, flavor, top_level, slide_id), added);
  append_to_list(patches, list, span, added);
}

void patch_comment_authors_part(CommentPatches& patches, const xml::XmlElement& list, const xml::XmlElementSpan& span,
                                model::CommentFlavor flavor, const std::vector<model::CommentAuthor>& authors) {
  const bool legacy = flavor == model::CommentFlavor::legacy;
  const std::string_view author_name = legacy ? "cmAuthor" : "author";
  std::unordered_set<std::string> listed;
  for (const ChildElement& child : child_elements(list, span)) {
    if (xml::local_name(child.element->name) != author_name) continue;
    const xml::XmlName* id = xml::attribute(*child.element, "id");
    listed.insert(id ? id->str() : std::string());
    if (!legacy) continue;
    const auto author = std::ranges::find_if(
        authors, [&](const model::CommentAuthor& a) { return a.id == (id ? id->view() : std::string_view()); });
    if (author == authors.end()) continue;
    const xml::XmlName* last = xml::attribute(*child.element, "lastIdx");
    const std::uint32_t current = last ? parse_plain_u32(*last).value_or(0) : 0;
    const std::uint32_t wanted = author->lastIndex.value_or(0);
    if (current < wanted) attribute_patch(patches, *child.element, *child.span, "lastIdx", std::to_string(wanted));
  }
  std::string added;
  xml::XmlElement written = write_comment_authors_part(authors, flavor);
  for (xml::XmlNode& node : written.children) {
    xml::XmlElement* author = node.element();
    const xml::XmlName* id = author ? xml::attribute(*author, "id") : nullptr;
    if (id == nullptr || listed.contains(id->str())) continue;
    xml::set_attribute(*author, "xmlns:" + std::string(flavor_prefix(flavor)), flavor_namespace(flavor));
    xml::write_xml_element(*author, added);
  }
  append_to_list(patches, list, span, added);
}

}  // namespace velmora::pptx::writer

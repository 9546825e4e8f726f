#include "pptx/writer/helpers.hpp"

#include <algorithm>
#include <charconv>

namespace velmora::pptx::writer {
namespace {

template <class T>
std::optional<T> parse_plain(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  T value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_plain_u32(std::string_view text) { return parse_plain<std::uint32_t>(text); }
std::optional<std::uint64_t> parse_plain_u64(std::string_view text) { return parse_plain<std::uint64_t>(text); }

std::uint64_t next_shape_id(const xml::XmlElement& element) {
  std::uint64_t next = 1;
  std::vector<const xml::XmlElement*> stack{&element};
  while (!stack.empty()) {
    const xml::XmlElement* e = stack.back();
    stack.pop_back();
    if (xml::local_name(e->name) == "cNvPr") {
      if (const xml::XmlName* id = xml::attribute(*e, "id"))
        if (auto value = parse_plain_u32(*id)) next = std::max<std::uint64_t>(next, std::uint64_t{*value} + 1);
    }
    for (const xml::XmlNode& child : e->children)
      if (const xml::XmlElement* c = child.element()) stack.push_back(c);
  }
  return next;
}

void collect_slide_relationship_ids(TextSet& set, const std::vector<model::SlideReference>& slides) {
  for (const model::SlideReference& slide : slides) set.insert(slide.relationshipId);
}

void collect_slide_id_texts(TextSet& set, const std::vector<model::SlideReference>& slides) {
  for (const model::SlideReference& slide : slides) set.insert(std::to_string(slide.id));
}

void collect_rooted_part_names(TextSet& set, const std::vector<model::SlideReference>& slides,
                               const std::vector<std::string>& further) {
  for (const model::SlideReference& slide : slides) set.insert("/" + slide.partPath);
  for (const std::string& name : further) set.insert("/" + name);
}

bool is_named_any(const xml::XmlNode& node, std::initializer_list<std::string_view> locals) {
  const xml::XmlElement* e = node.element();
  return e && std::ranges::find(locals, xml::local_name(e->name)) != locals.end();
}

xml::XmlElement node(std::string name, std::initializer_list<std::pair<std::string_view, std::string_view>> attrs,
                     std::vector<xml::XmlNode> children) {
  xml::XmlElement e(std::move(name));
  for (auto [key, value] : attrs) xml::set_attribute(e, key, value);
  e.children = std::move(children);
  return e;
}

xml::XmlElement& insert_before_first(xml::XmlElement& parent, xml::XmlElement child,
                                     std::initializer_list<std::string_view> locals) {
  auto at = std::ranges::find_if(parent.children, [&](const xml::XmlNode& n) { return is_named_any(n, locals); });
  return *parent.children.emplace(at, std::move(child))->element();
}

}  // namespace velmora::pptx::writer

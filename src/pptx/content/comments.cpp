// Legacy and modern slide comments with their replies, and comment authors.
#include <limits>

#include "pptx/content/readers.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::string_view kLegacyCommentsType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr std::string_view kLegacyAuthorsType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/commentAuthors";
constexpr std::string_view kModernCommentsType = "http://schemas.microsoft.com/office/2018/10/relationships/comments";
constexpr std::string_view kModernAuthorsType = "http://schemas.microsoft.com/office/2018/10/relationships/authors";

// Comment and author attributes are matched by local name.
std::optional<std::string> local_attr(const xml::XmlElement& element, std::string_view local) {
  if (const xml::XmlName* v = xml::attribute_by_local_name(element, local)) return v->str();
  return std::nullopt;
}

struct CommentPart {
  std::string slide;
  std::string part;
  model::CommentFlavor flavor;
};

// The first relationship of `type`, when it resolved.
const model::Relationship* first_of_type(const RelationshipList& relationships, std::string_view type) {
  for (const model::Relationship& r : relationships)
    if (r.relationshipType == type) return &r;
  return nullptr;
}

std::optional<std::uint32_t> read_index_attribute(const xml::XmlElement& element, std::string_view name) {
  const xml::XmlName* v = xml::attribute_by_local_name(element, name);
  return v ? parse_u32(*v) : std::nullopt;
}

model::CommentAuthor read_author(const xml::XmlElement& element) {
  model::CommentAuthor a;
  a.id = local_attr(element, "id").value_or("");
  a.name = local_attr(element, "name").value_or("");
  a.initials = local_attr(element, "initials").value_or("");
  a.lastIndex = read_index_attribute(element, "lastIdx");
  a.colorIndex = read_index_attribute(element, "clrIdx");
  a.userId = local_attr(element, "userId");
  a.providerId = local_attr(element, "providerId");
  return a;
}

model::Comment read_legacy_comment(const xml::XmlElement& cm, std::string_view slide_part_path) {
  model::Comment c;
  const std::string author = local_attr(cm, "authorId").value_or("0");
  c.id = author;
  c.id += ':';
  c.id += local_attr(cm, "idx").value_or("1");
  c.authorId = author;
  c.slidePartPath = std::string(slide_part_path);
  if (const xml::XmlElement* text = xml::child_by_local_name(cm, "text")) xml::append_element_text(*text, c.text);
  c.created = local_attr(cm, "dt");
  const xml::XmlElement* pos = xml::child_by_local_name(cm, "pos");
  c.xEmu = legacy_position_to_emu(read_position_coordinate(pos, "x"));
  c.yEmu = legacy_position_to_emu(read_position_coordinate(pos, "y"));
  c.flavor = model::CommentFlavor::legacy;
  return c;
}

std::optional<std::string> collect_comment_text(const xml::XmlElement& element) {
  const std::string_view local = xml::local_name(element.name);
  if (local_is(local, "br")) return std::string("\n");
  if (local_is(local, "r") || local_is(local, "fld")) {
    if (const xml::XmlElement* t = xml::child_by_local_name(element, "t")) return xml::element_text_owned(*t);
  }
  return std::nullopt;
}

std::string collect_comment_text_in(std::span<const xml::XmlNode> nodes) {
  std::string out;
  for (const xml::XmlNode& node : nodes) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    if (auto text = collect_comment_text(*e)) out += *text;
  }
  return out;
}

}  // namespace

std::int64_t read_position_coordinate(const xml::XmlElement* element, std::string_view name) {
  const xml::XmlName* v = element ? xml::attribute_by_local_name(*element, name) : nullptr;
  return v ? parse_i64(*v).value_or(0) : 0;
}

std::int64_t legacy_position_to_emu(std::int64_t value) {
  // value × 1587.5 = (value / 2) × 3175 + (value % 2) × 1587.5; the half of an
  // odd value rounds away from zero, with the sign of the whole product.
  const std::int64_t half = value / 2;
  const std::int64_t odd = value % 2;
  std::int64_t emu = 0;
  if (__builtin_mul_overflow(half, std::int64_t{3175}, &emu) || __builtin_add_overflow(emu, odd * 1588, &emu))
    return value < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return emu;
}

model::Comment read_modern_comment(const xml::XmlElement& element, std::string_view slide_part_path,
                                   std::optional<std::string> parent_id) {
  model::Comment c;
  c.id = local_attr(element, "id").value_or("");
  c.authorId = local_attr(element, "authorId").value_or("");
  c.slidePartPath = std::string(slide_part_path);
  if (const xml::XmlElement* body = xml::child_by_local_name(element, "txBody")) {
    bool first = true;
    for (const xml::XmlNode& node : body->children) {
      const xml::XmlElement* p = node.element();
      if (!p || xml::local_name(p->name) != "p") continue;
      if (!first) c.text += '\n';
      first = false;
      c.text += collect_comment_text_in(p->children);
    }
  }
  c.created = local_attr(element, "created");
  c.status = local_attr(element, "status");
  const xml::XmlElement* pos = xml::child_by_local_name(element, "pos");
  c.xEmu = read_position_coordinate(pos, "x");
  c.yEmu = read_position_coordinate(pos, "y");
  c.parentId = std::move(parent_id);
  c.flavor = model::CommentFlavor::modern;
  return c;
}

Read<std::vector<model::CommentAuthor>> read_comment_authors(const PartMap& parts,
                                                             const RelationshipList& presentation_relationships,
                                                             model::CommentFlavor flavor, ParseBudget& budget) {
  const bool legacy = flavor == model::CommentFlavor::legacy;
  std::vector<model::CommentAuthor> authors;
  const model::Relationship* authors_rel =
      first_of_type(presentation_relationships, legacy ? kLegacyAuthorsType : kModernAuthorsType);
  if (!authors_rel || !authors_rel->resolvedTarget) return authors;
  const std::string& authors_path = *authors_rel->resolvedTarget;
  auto bytes = parts.find(authors_path);
  if (bytes == parts.end()) return authors;
  const xml::XmlPart part = VELMORA_TRY(xml::parse_xml_part_read_only(bytes->second, authors_path, budget));
  const xml::XmlElement& root = part.root();
  if (xml::local_name(root.name) != (legacy ? "cmAuthorLst" : "authorLst")) return authors;
  const std::string_view author_name = legacy ? "cmAuthor" : "author";
  for (const xml::XmlNode& node : root.children) {
    const xml::XmlElement* a = node.element();
    if (!a || xml::local_name(a->name) != author_name) continue;
    VELMORA_TRY(count_comment(budget, authors_path));
    authors.push_back(read_author(*a));
  }
  return authors;
}

Read<CommentsRead> read_comments_and_authors(const PartMap& parts, const std::vector<model::SlideReference>& slides,
                                             const RelationshipList& presentation_relationships,
                                             const model::RelationshipMap& relationship_map, ParseBudget& budget) {
  std::vector<CommentPart> entries;
  for (const model::SlideReference& slide : slides) {
    auto it = relationship_map.find(slide.partPath);
    if (it == relationship_map.end()) continue;
    if (const model::Relationship* r = first_of_type(it->second, kLegacyCommentsType); r && r->resolvedTarget)
      entries.push_back(CommentPart{slide.partPath, *r->resolvedTarget, model::CommentFlavor::legacy});
    if (const model::Relationship* r = first_of_type(it->second, kModernCommentsType); r && r->resolvedTarget)
      entries.push_back(CommentPart{slide.partPath, *r->resolvedTarget, model::CommentFlavor::modern});
  }
  CommentsRead out;
  if (entries.empty()) return out;
  model::CommentFlavor flavor = model::CommentFlavor::modern;
  for (const CommentPart& e : entries)
    if (e.flavor == model::CommentFlavor::legacy) flavor = model::CommentFlavor::legacy;
  const bool legacy = flavor == model::CommentFlavor::legacy;
  out.commentFlavor = flavor;

  for (const CommentPart& entry : entries) {
    if (entry.flavor != flavor) continue;
    auto bytes = parts.find(entry.part);
    if (bytes == parts.end()) continue;
    const xml::XmlPart part = VELMORA_TRY(xml::parse_xml_part_read_only(bytes->second, entry.part, budget));
    const xml::XmlElement& root = part.root();
    if (xml::local_name(root.name) != "cmLst") continue;
    for (const xml::XmlNode& node : root.children) {
      const xml::XmlElement* cm = node.element();
      if (!cm || xml::local_name(cm->name) != "cm") continue;
      VELMORA_TRY(count_comment(budget, entry.part));
      if (legacy) {
        out.comments.push_back(read_legacy_comment(*cm, entry.slide));
        continue;
      }
      out.comments.push_back(read_modern_comment(*cm, entry.slide, std::nullopt));
      const std::string parent = out.comments.back().id;
      const xml::XmlElement* replies = xml::child_by_local_name(*cm, "replyLst");
      if (!replies) continue;
      for (const xml::XmlNode& reply_node : replies->children) {
        const xml::XmlElement* reply = reply_node.element();
        if (!reply || xml::local_name(reply->name) != "reply") continue;
        VELMORA_TRY(count_comment(budget, entry.part));
        out.comments.push_back(read_modern_comment(*reply, entry.slide, parent));
      }
    }
  }

  out.commentAuthors = VELMORA_TRY(read_comment_authors(parts, presentation_relationships, flavor, budget));
  return out;
}

}  // namespace velmora::pptx::content

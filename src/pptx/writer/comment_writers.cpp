#include "pptx/writer/comment_writers.hpp"

#include <cmath>

#include "pptx/writer/helpers.hpp"
#include "pptx/writer/staging.hpp"

namespace velmora::pptx::writer {

std::int64_t legacy_comment_coordinate(std::int64_t emu) {
  // Exact in doubles for every coordinate within the 10^15 EMU limit.
  return static_cast<std::int64_t>(std::round(static_cast<double>(emu) / 1587.5));
}

xml::XmlElement write_comment_text_body(std::string_view text) {
  xml::XmlElement body = node("p188:txBody", {}, {node("a:bodyPr"), node("a:lstStyle")});
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    body.children.emplace_back(node("a:p", {}, {node("a:r", {}, {xml::with_text(xml::XmlElement("a:t"), line)})}));
    if (end == std::string_view::npos) return body;
    start = end + 1;
  }
}

xml::XmlElement comment_common_attributes(std::string name, const CommentEntry& entry) {
  xml::XmlElement e = node(std::move(name), {{"id", entry.id}, {"authorId", entry.authorId}});
  if (entry.created) xml::set_attribute(e, "created", *entry.created);
  if (entry.status) xml::set_attribute(e, "status", *entry.status);
  return e;
}

xml::XmlElement write_modern_comment(const CommentEntry& entry, std::uint32_t slide_id) {
  xml::XmlElement comment = comment_common_attributes("p188:cm", entry);
  const std::string id = std::to_string(slide_id);
  comment.children.emplace_back(node("pc:sldMkLst", {}, {node("pc:docMk"), node("pc:sldMk", {{"sldId", id}})}));
  const std::string x = std::to_string(entry.x), y = std::to_string(entry.y);
  comment.children.emplace_back(node("p188:pos", {{"x", x}, {"y", y}}));
  if (!entry.replies.empty()) {
    xml::XmlElement replies("p188:replyLst");
    for (const CommentEntry& reply : entry.replies) {
      xml::XmlElement r = comment_common_attributes("p188:reply", reply);
      r.children.emplace_back(write_comment_text_body(reply.text));
      replies.children.emplace_back(std::move(r));
    }
    comment.children.emplace_back(std::move(replies));
  }
  comment.children.emplace_back(write_comment_text_body(entry.text));
  return comment;
}

xml::XmlElement write_legacy_comment(const CommentEntry& entry) {
  xml::XmlElement comment = node("p:cm", {{"authorId", entry.authorId}});
  xml::set_attribute_owned(comment, "idx", std::to_string(entry.idx));
  if (entry.created) xml::set_attribute(comment, "dt", *entry.created);
  const std::string x = std::to_string(legacy_comment_coordinate(entry.x));
  const std::string y = std::to_string(legacy_comment_coordinate(entry.y));
  comment.children.emplace_back(node("p:pos", {{"x", x}, {"y", y}}));
  comment.children.emplace_back(xml::with_text(xml::XmlElement("p:text"), entry.text));
  return comment;
}

xml::XmlElement write_comment_list_part(model::CommentFlavor flavor, const std::vector<CommentEntry>& entries,
                                        std::uint32_t slide_id) {
  if (flavor == model::CommentFlavor::legacy) {
    xml::XmlElement list = node("p:cmLst", {{"xmlns:p", kPresentationMlNamespace}});
    for (const CommentEntry& entry : entries) list.children.emplace_back(write_legacy_comment(entry));
    return list;
  }
  xml::XmlElement list = node(
      "p188:cmLst",
      {{"xmlns:a", kDrawingMlNamespace}, {"xmlns:p188", kComments2018Namespace}, {"xmlns:pc", kCommand2013Namespace}});
  for (const CommentEntry& entry : entries) list.children.emplace_back(write_modern_comment(entry, slide_id));
  return list;
}

xml::XmlElement write_comment_authors_part(const std::vector<model::CommentAuthor>& authors,
                                           model::CommentFlavor flavor) {
  if (flavor == model::CommentFlavor::legacy) {
    xml::XmlElement list = node("p:cmAuthorLst", {{"xmlns:p", kPresentationMlNamespace}});
    for (const model::CommentAuthor& a : authors) {
      xml::XmlElement author = node("p:cmAuthor", {{"id", a.id}, {"name", a.name}, {"initials", a.initials}});
      xml::set_attribute_owned(author, "lastIdx", std::to_string(a.lastIndex.value_or(0)));
      xml::set_attribute_owned(author, "clrIdx", std::to_string(a.colorIndex.value_or(0)));
      list.children.emplace_back(std::move(author));
    }
    return list;
  }
  xml::XmlElement list = node("p188:authorLst", {{"xmlns:p188", kComments2018Namespace}});
  for (const model::CommentAuthor& a : authors)
    list.children.emplace_back(node("p188:author", {{"id", a.id},
                                                    {"name", a.name},
                                                    {"initials", a.initials},
                                                    {"userId", a.userId.value_or("")},
                                                    {"providerId", a.providerId.value_or("")}}));
  return list;
}

}  // namespace velmora::pptx::writer

// Current state of the slide content readers: slide content reading is not
// in place yet, so these read nothing. Shape trees come back empty (no name,
// no background, no shapes), list styles empty, fills, colours and pictures
// absent, outlines with every member absent, no shape facts and no comments.
// Packages therefore load with their structure (presentation, slide list,
// layouts, masters, themes, table styles, media, relationships) but without
// DrawingML content. This file is replaced by the real readers.
#include "pptx/package/slide_content.hpp"

namespace velmora::pptx::content {

std::expected<ShapeTreePart, package::PackageError> read_shape_tree_part(const std::vector<xml::XmlNode>&,
                                                                        const RelationshipList&, std::string_view,
                                                                        package::ParseBudget&) {
  return ShapeTreePart{};
}

std::expected<std::vector<model::ShapeNode>, package::PackageError> read_shape_tree(const xml::XmlElement&,
                                                                                   const RelationshipList&,
                                                                                   std::string_view,
                                                                                   package::ParseBudget&) {
  return std::vector<model::ShapeNode>{};
}

std::vector<model::ParagraphProperties> read_list_style_levels(const xml::XmlElement*) { return {}; }

model::ParagraphProperties read_paragraph_properties(const xml::XmlElement&) { return {}; }

ShapeElementLists collect_shape_facts(const RelationshipList&, bool, const std::vector<std::uint32_t>&,
                                      const xml::XmlElement&) {
  return {};
}

std::expected<CommentsRead, package::PackageError> read_comments_and_authors(const PartMap&,
                                                                            const std::vector<model::SlideReference>&,
                                                                            const RelationshipList&,
                                                                            const model::RelationshipMap&,
                                                                            package::ParseBudget&) {
  return CommentsRead{};
}

std::optional<model::ShapeFill> read_fill(const xml::XmlElement&) { return std::nullopt; }
std::optional<model::ColorValue> read_color(const xml::XmlElement&) { return std::nullopt; }
model::ShapeOutline read_outline(const xml::XmlElement&) { return {}; }
std::optional<model::PictureFill> read_blip_fill(const xml::XmlElement&, const RelationshipList&) { return std::nullopt; }

}  // namespace velmora::pptx::content

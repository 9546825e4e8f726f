#include "pptx/writer/new_shape.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "json/try.hpp"
#include "pptx/writer/bookkeeping.hpp"
#include "pptx/writer/fill.hpp"
#include "pptx/writer/paragraph.hpp"
#include "pptx/writer/run_properties.hpp"

namespace velmora::pptx::writer {

using xml::XmlElement;

namespace {

constexpr std::string_view kImageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

struct ImageKind {
  std::string_view content_type;
  std::string_view extension;
};

constexpr std::array<ImageKind, 8> kImageKinds{{
    {"image/png", "png"},
    {"image/jpeg", "jpeg"},
    {"image/jpg", "jpeg"},
    {"image/gif", "gif"},
    {"image/bmp", "bmp"},
    {"image/tiff", "tiff"},
    {"image/webp", "webp"},
    {"image/svg+xml", "svg"},
}};

// The prefix of a qualified element name, or empty.
std::string_view name_prefix(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

XmlElement element(std::string_view prefix, std::string_view local) {
  return XmlElement(qualified_name(prefix, local));
}

XmlElement holding(XmlElement parent, std::initializer_list<XmlElement> children) {
  for (const XmlElement& child : children) parent.children.emplace_back(child);
  return parent;
}

XmlElement non_visual_properties(const NamespacePrefixes& ns, std::uint32_t id, const std::string& name) {
  XmlElement c_nv_pr = element(ns.presentationml, "cNvPr");
  xml::set_attribute_owned(c_nv_pr, "id", format_signed_integer(id));
  xml::set_attribute(c_nv_pr, "name", name);
  return c_nv_pr;
}

XmlElement transform(const NamespacePrefixes& ns, const NewShapeSpec& new_shape) {
  XmlElement off = element(ns.drawingml, "off");
  xml::set_attribute_owned(off, "x", format_signed_integer(new_shape.x));
  xml::set_attribute_owned(off, "y", format_signed_integer(new_shape.y));
  XmlElement ext = element(ns.drawingml, "ext");
  xml::set_attribute_owned(ext, "cx", format_signed_integer(new_shape.cx));
  xml::set_attribute_owned(ext, "cy", format_signed_integer(new_shape.cy));
  return holding(element(ns.drawingml, "xfrm"), {off, ext});
}

XmlElement preset_geometry(const NamespacePrefixes& ns, std::string_view geometry,
                           const model::AdjustValueMap& adjustments) {
  XmlElement av_lst = element(ns.drawingml, "avLst");
  for (const auto& [name, value] : adjustments) {
    XmlElement gd = element(ns.drawingml, "gd");
    xml::set_attribute(gd, "name", name);
    xml::set_attribute_owned(gd, "fmla", "val " + format_scaled(value, 100000));
    av_lst.children.emplace_back(std::move(gd));
  }
  XmlElement prst_geom = element(ns.drawingml, "prstGeom");
  xml::set_attribute(prst_geom, "prst", geometry);
  prst_geom.children.emplace_back(std::move(av_lst));
  return prst_geom;
}

std::expected<XmlElement, PackageError> build_shape(const NewShapeSpec& new_shape,
                                                    std::optional<std::uint32_t>& next_id, const NamespacePrefixes& ns,
                                                    std::string_view part_path) {
  if (new_shape.geometry == "group" || new_shape.geometry == "custom")
    return std::unexpected(
        write_failed_error(part_path, "unsupported geometry " + new_shape.geometry + " for a new shape"));
  const std::uint32_t id = VELMORA_TRY(take_shape_id(next_id, part_path));
  XmlElement sp_pr =
      holding(element(ns.presentationml, "spPr"),
              {transform(ns, new_shape), preset_geometry(ns, new_shape.geometry, new_shape.adjustments)});
  if (new_shape.fill) sp_pr.children.emplace_back(VELMORA_TRY(write_fill(*new_shape.fill, ns.drawingml, part_path)));
  if (new_shape.outline) sp_pr.children.emplace_back(write_outline(*new_shape.outline, ns.drawingml));
  XmlElement sp = holding(element(ns.presentationml, "sp"),
                          {holding(element(ns.presentationml, "nvSpPr"),
                                   {non_visual_properties(ns, id, new_shape.name),
                                    element(ns.presentationml, "cNvSpPr"), element(ns.presentationml, "nvPr")})});
  sp.children.emplace_back(std::move(sp_pr));
  if (new_shape.paragraphs) {
    XmlElement body = holding(element(ns.presentationml, "txBody"),
                              {element(ns.drawingml, "bodyPr"), element(ns.drawingml, "lstStyle")});
    for (const ParagraphPatch& paragraph : *new_shape.paragraphs)
      body.children.emplace_back(write_paragraphs(paragraph, std::nullopt, nullptr, ns.drawingml));
    if (new_shape.paragraphs->empty()) body.children.emplace_back(element(ns.drawingml, "p"));
    sp.children.emplace_back(std::move(body));
  }
  return sp;
}

// The content-type list knows the image kind: by an existing Default for the
// extension, else by an Override for this part when that Default names
// another type, else by a new Default.
std::expected<void, PackageError> declare_image_type(PartStaging& staging, ParseBudget& budget,
                                                     std::string_view media_part, const ImageKind& kind,
                                                     std::string_view content_type) {
  std::optional<XmlElement> root = VELMORA_TRY(parse_current_part(staging, kContentTypesPart, budget));
  if (!root) return std::unexpected(PackageError::missing_part(std::string(kContentTypesPart)));
  for (const xml::XmlNode& node : root->children) {
    const XmlElement* e = node.element();
    if (!e || xml::local_name(e->name) != "Default") continue;
    const xml::XmlName* extension = xml::attribute(*e, "Extension");
    if (!extension || !equals_ignoring_ascii_case(*extension, kind.extension)) continue;
    const xml::XmlName* existing = xml::attribute(*e, "ContentType");
    if (existing && *existing == content_type) return {};
    return patch_content_types(staging, budget, media_part, content_type);
  }
  XmlElement entry(qualified_name(name_prefix(root->name), "Default"));
  xml::set_attribute(entry, "Extension", kind.extension);
  xml::set_attribute(entry, "ContentType", content_type);
  root->children.emplace_back(std::move(entry));
  put_xml_part(staging, kContentTypesPart, *root);
  return {};
}

// Adds the slide's relationship to the media part under the smallest free
// "rId{n}"; returns its id.
std::expected<std::string, PackageError> add_image_relationship(PartStaging& staging, ParseBudget& budget,
                                                                std::string_view part_path,
                                                                std::string_view media_part) {
  const std::string rels_path = relationships_part_path(part_path);
  std::optional<XmlElement> parsed = VELMORA_TRY(parse_current_part(staging, rels_path, budget));
  XmlElement root = parsed ? std::move(*parsed) : new_relationships_root();
  std::vector<std::string_view> taken;
  for (const xml::XmlNode& node : root.children)
    if (const XmlElement* e = node.element(); e && xml::local_name(e->name) == "Relationship")
      if (const xml::XmlName* id = xml::attribute(*e, "Id")) taken.push_back(*id);
  std::string id;
  for (std::uint64_t n = 1;; ++n) {
    id = "rId" + std::to_string(n);
    if (std::ranges::find(taken, std::string_view(id)) == taken.end()) break;
  }
  XmlElement relationship(qualified_name(name_prefix(root.name), "Relationship"));
  xml::set_attribute(relationship, "Id", id);
  xml::set_attribute(relationship, "Type", kImageRelationshipType);
  xml::set_attribute_owned(relationship, "Target", relative_target_path(part_path, media_part));
  root.children.emplace_back(std::move(relationship));
  put_xml_part(staging, rels_path, root);
  return id;
}

std::expected<XmlElement, PackageError> build_picture(const NewShapeSpec& new_shape, const NewImage& image,
                                                      std::optional<std::uint32_t>& next_id,
                                                      const NamespacePrefixes& ns, std::string_view part_path,
                                                      PartStaging& staging, ParseBudget& budget) {
  auto kind = std::ranges::find(kImageKinds, std::string_view(image.contentType), &ImageKind::content_type);
  if (kind == kImageKinds.end())
    return std::unexpected(write_failed_error("media", "unsupported image type " + image.contentType));
  const std::string media_part = new_part_name(staging, 1, [&](std::uint64_t n) {
                                   return "ppt/media/image" + std::to_string(n) + "." + std::string(kind->extension);
                                 }).name;
  put_part(staging, media_part, image.bytes);
  VELMORA_TRY(declare_image_type(staging, budget, media_part, *kind, image.contentType));
  const std::string relationship_id = VELMORA_TRY(add_image_relationship(staging, budget, part_path, media_part));
  const std::uint32_t id = VELMORA_TRY(take_shape_id(next_id, part_path));

  XmlElement pic_locks = element(ns.drawingml, "picLocks");
  xml::set_attribute(pic_locks, "noChangeAspect", "1");
  XmlElement blip = element(ns.drawingml, "blip");
  xml::set_attribute(blip, qualified_name(ns.relationships, "embed"), relationship_id);
  return holding(
      element(ns.presentationml, "pic"),
      {holding(element(ns.presentationml, "nvPicPr"),
               {non_visual_properties(ns, id, new_shape.name),
                holding(element(ns.presentationml, "cNvPicPr"), {pic_locks}), element(ns.presentationml, "nvPr")}),
       holding(element(ns.presentationml, "blipFill"),
               {blip, holding(element(ns.drawingml, "stretch"), {element(ns.drawingml, "fillRect")})}),
       holding(element(ns.presentationml, "spPr"), {transform(ns, new_shape), preset_geometry(ns, "rect", {})})});
}

}  // namespace

bool is_writable_image_type(std::string_view content_type) {
  return std::ranges::find(kImageKinds, content_type, &ImageKind::content_type) != kImageKinds.end();
}

std::expected<std::uint32_t, PackageError> take_shape_id(std::optional<std::uint32_t>& next_id,
                                                         std::string_view part_path) {
  if (!next_id || *next_id == 0)
    return std::unexpected(write_failed_error(part_path, "the shape id space is exhausted"));
  const std::uint32_t id = *next_id;
  next_id = id == std::numeric_limits<std::uint32_t>::max() ? std::nullopt : std::optional(id + 1);
  return id;
}

std::expected<XmlElement, PackageError> build_new_shape(const NewShapeSpec& new_shape,
                                                        std::optional<std::uint32_t>& next_id,
                                                        const NamespacePrefixes& prefixes, std::string_view part_path,
                                                        PartStaging& staging, ParseBudget& budget) {
  if (new_shape.image) return build_picture(new_shape, *new_shape.image, next_id, prefixes, part_path, staging, budget);
  return build_shape(new_shape, next_id, prefixes, part_path);
}

}  // namespace velmora::pptx::writer

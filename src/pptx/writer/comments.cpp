// Comment list and comment author parts of a save: new parts are written
// whole, existing ones patched by byte ranges, emptied ones are deleted, and
// the parts of the other comment flavour go when the flavour changes.
#include "json/try.hpp"
#include "pptx/package/source.hpp"
#include "pptx/writer/bookkeeping.hpp"
#include "pptx/writer/comment_patches.hpp"
#include "pptx/writer/comment_writers.hpp"
#include "pptx/writer/write_pass.hpp"

namespace velmora::pptx::writer {
namespace {

struct FlavorTexts {
  std::string comment_type;
  std::string_view comment_stem;
  std::string_view comment_content_type;
  std::string authors_type;
  std::string_view authors_default;
  std::string_view authors_content_type;
};

FlavorTexts texts_of(model::CommentFlavor flavor) {
  constexpr std::string_view kOffice2018Relationships = "http://schemas.microsoft.com/office/2018/10/relationships";
  if (flavor == model::CommentFlavor::legacy)
    return {office_relationship_type("/comments"),
            "ppt/comments/comment",
            "application/vnd.openxmlformats-officedocument.presentationml.comments+xml",
            office_relationship_type("/commentAuthors"),
            "ppt/commentAuthors.xml",
            "application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml"};
  return {std::string(kOffice2018Relationships) + "/comments",
          "ppt/comments/modernComment",
          "application/vnd.ms-powerpoint.comments+xml",
          std::string(kOffice2018Relationships) + "/authors",
          "ppt/authors.xml",
          "application/vnd.ms-powerpoint.authors+xml"};
}

std::expected<void, PackageError> delete_part(WritePass& pass, const std::string& name, std::string_view owner,
                                              std::string_view type) {
  pass.dropped.insert(name);
  pass.staging.discard(name);
  VELMORA_TRY(remove_content_type_override(pass.staging, pass.budget, name));
  return remove_relationships_of_type(pass.staging, pass.budget, relationships_part_path(owner), type);
}

// Existing comment and author parts are edited by byte ranges so that what
// the comment model does not carry stays; `patch` adds the patches for the
// part's root.
template <class Patch>
std::expected<void, PackageError> patch_existing_part(WritePass& pass, const std::string& name,
                                                      const std::vector<std::uint8_t>& bytes, Patch patch) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const ScannedCommentPart scanned = VELMORA_TRY(scan_comment_part(text, name, pass.budget));
  CommentPatches patches{text, {}};
  patch(patches, scanned.root, scanned.span);
  put_part(pass.staging, name, apply_comment_patches(patches));
  return {};
}

std::expected<void, PackageError> write_part_with_links(WritePass& pass, const std::string& name,
                                                        const xml::XmlElement& root, bool is_new,
                                                        std::string_view content_type, std::string_view owner,
                                                        std::string_view type) {
  put_xml_part(pass.staging, name, root);
  VELMORA_TRY(patch_content_types(pass.staging, pass.budget, name, content_type));
  if (!is_new) return {};
  return patch_part_relationships(pass.staging, pass.budget, relationships_part_path(owner), type,
                                  relative_target_path(owner, name));
}

}  // namespace

std::expected<void, PackageError> write_comments(WritePass& pass, const CommentSave& save) {
  const model::PptxPackage& package = pass.package();
  const FlavorTexts texts = texts_of(save.flavor);
  // Comment parts that relationships name stay reserved even without an entry.
  std::unordered_set<std::string> targets;
  for (const auto& [owner, list] : package.relationships)
    for (const model::Relationship& r : list)
      if (r.relationshipType == texts.comment_type && r.resolvedTarget)
        targets.insert(part_name_key(*r.resolvedTarget));

  for (const SlideComments& entry : save.slides) {
    const std::optional<ResolvedSlide> slide = VELMORA_TRY(resolve_plan_slide(pass, entry.slide));
    if (!slide) continue;
    const std::optional<std::string> existing = first_relationship_target(package, slide->partPath, texts.comment_type);
    if (entry.comments.empty()) {
      if (existing) VELMORA_TRY(delete_part(pass, *existing, slide->partPath, texts.comment_type));
      continue;
    }
    std::string name;
    if (existing) {
      name = *existing;
    } else {
      name = new_part_name(
                 pass.staging, slide_number_from_path(slide->partPath),
                 [&](std::uint64_t n) { return std::string(texts.comment_stem) + std::to_string(n) + ".xml"; }, targets)
                 .name;
    }
    pass.dropped.erase(name);
    if (const auto current = read_current_part_bytes(pass.staging, name)) {
      VELMORA_TRY(patch_existing_part(
          pass, name, *current,
          [&](CommentPatches& patches, const xml::XmlElement& root, const xml::XmlElementSpan& span) {
            patch_comment_list_part(patches, root, span, save.flavor, entry.comments, true, slide->id);
          }));
      continue;
    }
    VELMORA_TRY(write_part_with_links(pass, name, write_comment_list_part(save.flavor, entry.comments, slide->id),
                                      !existing, texts.comment_content_type, slide->partPath, texts.comment_type));
  }

  const std::string& presentation = package.presentation.partPath;
  const std::optional<std::string> related = first_relationship_target(package, presentation, texts.authors_type);
  if (save.authors.empty()) {
    VELMORA_TRY(
        delete_part(pass, related.value_or(std::string(texts.authors_default)), presentation, texts.authors_type));
  } else if (!related) {
    // A new author list: the usual name, else the first numbered one free.
    const std::string_view stem = texts.authors_default.substr(0, texts.authors_default.size() - 4);
    const std::string authors = new_part_name(pass.staging, 1, [&](std::uint64_t n) {
                                  return std::string(stem) + (n == 1 ? "" : std::to_string(n)) + ".xml";
                                }).name;
    pass.dropped.erase(authors);
    VELMORA_TRY(write_part_with_links(pass, authors, write_comment_authors_part(save.authors, save.flavor), true,
                                      texts.authors_content_type, presentation, texts.authors_type));
  } else {
    const std::string& authors = *related;
    pass.dropped.erase(authors);
    if (const auto current = read_current_part_bytes(pass.staging, authors)) {
      VELMORA_TRY(patch_existing_part(
          pass, authors, *current,
          [&](CommentPatches& patches, const xml::XmlElement& root, const xml::XmlElementSpan& span) {
            patch_comment_authors_part(patches, root, span, save.flavor, save.authors);
          }));
    } else {
      VELMORA_TRY(write_part_with_links(pass, authors, write_comment_authors_part(save.authors, save.flavor), true,
                                        texts.authors_content_type, presentation, texts.authors_type));
    }
  }

  if (package.commentFlavor == save.flavor) return {};
  const model::CommentFlavor other_flavor =
      save.flavor == model::CommentFlavor::legacy ? model::CommentFlavor::modern : model::CommentFlavor::legacy;
  const FlavorTexts other = texts_of(other_flavor);
  for (const model::SlideReference& slide : package.presentation.slides)
    if (auto part = first_relationship_target(package, slide.partPath, other.comment_type))
      VELMORA_TRY(delete_part(pass, *part, slide.partPath, other.comment_type));
  const std::string other_authors =
      first_relationship_target(package, presentation, other.authors_type).value_or(std::string(other.authors_default));
  if (pass.staging.is_source_part(other_authors))
    VELMORA_TRY(delete_part(pass, other_authors, presentation, other.authors_type));
  return {};
}

}  // namespace velmora::pptx::writer

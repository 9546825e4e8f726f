#include "pptx/writer/write_pass.hpp"

#include <algorithm>

#include "pptx/writer/helpers.hpp"

namespace velmora::pptx::writer {

std::string office_relationship_type(std::string_view suffix) {
  std::string type(kOfficeRelationshipsNamespace);
  type += suffix;
  return type;
}

std::expected<std::optional<ResolvedSlide>, PackageError> resolve_plan_slide(const WritePass& pass,
                                                                             const PlanSlideRef& ref) {
  if (const auto* source = std::get_if<SourceSlideRef>(&ref)) {
    const auto& slides = pass.package().presentation.slides;
    auto it = std::ranges::find(slides, source->partPath, &model::SlideReference::partPath);
    if (it == slides.end()) return std::unexpected(write_failed_error(source->partPath, "not a slide of this deck"));
    return ResolvedSlide{it->partPath, it->id};
  }
  auto it = pass.new_slide_at.find(std::get<NewSlideRef>(ref).position);
  if (it == pass.new_slide_at.end()) return std::optional<ResolvedSlide>{};
  const model::SlideReference& slide = pass.new_slides[it->second];
  return ResolvedSlide{slide.partPath, slide.id};
}

std::uint64_t slide_number_from_path(std::string_view path) {
  const std::size_t at = path.rfind("/slide");
  if (at == std::string_view::npos || !path.ends_with(".xml")) return 1;
  const std::size_t start = at + 6;
  if (path.size() < start + 4) return 1;
  return parse_plain_u64(path.substr(start, path.size() - 4 - start)).value_or(1);
}

std::optional<std::string> first_relationship_target(const model::PptxPackage& package, std::string_view part,
                                                     std::string_view type, bool suffix_only) {
  auto it = package.relationships.find(part);
  if (it == package.relationships.end()) return std::nullopt;
  for (const model::Relationship& r : it->second)
    if (suffix_only ? r.relationshipType.ends_with(type) : r.relationshipType == type) return r.resolvedTarget;
  return std::nullopt;
}

}  // namespace velmora::pptx::writer

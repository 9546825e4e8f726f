#pragma once
// Shapes and pictures the deck gained since it was opened, built as elements
// of the slide they go into. A picture also stages its media part, tells the
// content-type list about the image kind and gives the slide an image
// relationship.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/writer/shape_writes.hpp"
#include "pptx/writer/staging.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// Whether a picture of this content type can be added to the package.
bool is_writable_image_type(std::string_view content_type);

// The slide's next free shape id, taken and advanced; absent once the id
// 4,294,967,295 has been used.
std::expected<std::uint32_t, PackageError> take_shape_id(std::optional<std::uint32_t>& next_id,
                                                         std::string_view part_path);

// An "sp" or "pic" element for the slide part `part_path`.
std::expected<xml::XmlElement, PackageError> build_new_shape(const NewShapeSpec& new_shape,
                                                             std::optional<std::uint32_t>& next_id,
                                                             const NamespacePrefixes& prefixes,
                                                             std::string_view part_path, PartStaging& staging,
                                                             ParseBudget& budget);

}  // namespace velmora::pptx::writer

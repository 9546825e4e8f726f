#pragma once
// The elements that carry a slide's speaker notes: the body placeholder shape
// of a notes slide, its text body and one paragraph per line. Each declares
// the namespaces it uses, so it is valid wherever it is inserted.
#include <cstdint>
#include <string_view>

#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

xml::XmlElement new_notes_body_shape(std::string_view text, std::uint64_t shape_id);
// A text body with one paragraph per piece of the text split at line feeds
// (empty pieces included).
xml::XmlElement notes_body_with_text(std::string_view text);
xml::XmlElement new_notes_paragraph(std::string_view line);

}  // namespace velmora::pptx::writer

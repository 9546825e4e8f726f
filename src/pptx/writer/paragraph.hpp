#pragma once
// Writing one DrawingML paragraph from a paragraph patch, over the source
// paragraph when there is one. Whatever the model does not describe survives:
// children without a model field, the end-of-paragraph properties, and every
// run whose text and formatting did not change. Changed text is matched
// against the old runs (whole runs from both ends, then a character diff of
// the middle), and each new piece of text is written over the run element it
// came from, so that element's properties are the base the model's are
// patched onto.
#include <optional>
#include <string_view>

#include "pptx/writer/run_properties.hpp"
#include "pptx/writer/shape_writes.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// The finished "p" element. `source` is the source paragraph, taken over;
// `colors` is the slide's colour context (no theme for a new shape). Never
// fails.
xml::XmlElement write_paragraphs(const ParagraphPatch& patch, std::optional<xml::XmlElement> source,
                                 const ColorContext& colors, std::string_view prefix);

}  // namespace velmora::pptx::writer

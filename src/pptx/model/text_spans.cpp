#include "pptx/model/text_spans.hpp"

namespace velmora::pptx::model {

std::expected<void, json::Error> measure_paragraph_span_json(const ParagraphSpan& span, json::Budget& budget) {
    return json::measure_json(budget, span);
}

std::expected<void, json::Error> measure_field_span_json(const FieldSpan& span, json::Budget& budget) {
    return json::measure_json(budget, span);
}

}  // namespace velmora::pptx::model

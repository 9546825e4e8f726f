#include "pptx/model/picture_fill.hpp"

namespace velmora::pptx::model {

void write_picture_fill_json(const PictureFill& fill, std::string& out) { json::write_json(out, fill); }

bool read_picture_fill_json(json::Reader& reader, PictureFill& out) { return json::read_value(reader, out); }

bool read_opt_picture_fill_json(json::Reader& reader, std::optional<PictureFill>& out) {
    return json::read_value(reader, out);
}

}  // namespace velmora::pptx::model

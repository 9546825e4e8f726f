#include "render/display_list.hpp"

namespace velmora::render {

void write_display_list_json(const DisplayList& list, std::string& out) { json::write_json(out, list); }

namespace json_form {

bool is_zero(const float& v) { return v == 0; }
bool is_one(const float& v) { return v == 1; }
bool is_false(const bool& v) { return !v; }
bool is_true(const bool& v) { return v; }
bool is_identity(const ItemTransform& t) { return t.is_identity(); }
bool crop_is_zero(const ImageCrop& c) { return c.is_zero(); }

}  // namespace json_form

}  // namespace velmora::render

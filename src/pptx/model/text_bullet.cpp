#include "pptx/model/text_bullet.hpp"

namespace velmora::pptx::model {

void write_bullet_json(const Bullet& bullet, std::string& out) { json::write_json(out, bullet); }

json::Result<Bullet> parse_bullet_json(std::string_view text) { return json::parse_json<Bullet>(text); }

}  // namespace velmora::pptx::model

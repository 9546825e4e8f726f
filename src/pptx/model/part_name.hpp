#pragma once
// Part names received from peers (inside the stored package JSON) may later be
// used as archive entry names when a deck is saved; they must stay inside the
// package.
#include <string_view>

namespace velmora::pptx::model {

// True for a package-relative part name such as "ppt/slides/slide1.xml": not
// empty, no leading "/", no backslash, no control character, no drive or
// scheme prefix (a colon in the first segment), no empty, "." or ".." segment.
bool is_safe_part_name(std::string_view name);

}  // namespace velmora::pptx::model

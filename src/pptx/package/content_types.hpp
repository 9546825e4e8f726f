#pragma once
// The content types of a package's parts that a load keeps.
#include <map>
#include <string>

namespace velmora::pptx::package {

// The content types that media parts are given: every default, and the
// overrides of parts under "ppt/media/" (the only ones a media part can
// match; the others are never looked up, so they are not kept).
struct ContentTypes {
  std::map<std::string, std::string> defaults;   // lower-cased extension
  std::map<std::string, std::string> overrides;  // part name without leading "/"
};

}  // namespace velmora::pptx::package

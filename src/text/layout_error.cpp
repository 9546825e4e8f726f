#include "text/layout_error.hpp"

#include <utility>

namespace velmora::text {

LayoutError LayoutError::no_font() { return LayoutError{Kind::NoFont, {}}; }

LayoutError LayoutError::font(std::string message) { return LayoutError{Kind::Font, std::move(message)}; }

LayoutError LayoutError::limit(std::string message) { return LayoutError{Kind::Limit, std::move(message)}; }

std::string LayoutError::display() const {
  switch (kind) {
    case Kind::NoFont:
      return "no font has been registered for slide text";
    case Kind::Font:
      return "font error: " + text;
    case Kind::Limit:
      return "render resource limit exceeded: " + text;
  }
  return {};
}

}  // namespace velmora::text

#include "raster/paint/path.hpp"

#include <variant>

namespace velmora::raster {

std::optional<Path> to_pixel_path(const render::DisplayPath& commands, float x, float y, float w, float h) {
  if (commands.empty()) return std::nullopt;
  auto place = [&](double px, double py) {
    return Point{x + static_cast<float>(px) * w, y + static_cast<float>(py) * h};
  };
  Path path;
  Point last_move{0, 0};
  bool open = false;          // a sub-path takes drawing commands
  bool pending_move = false;  // the last verb is a move
  bool drew = false;
  auto begin = [&] {
    if (!open) {
      if (!pending_move) path.move_to(last_move);
      open = true;
    }
  };
  for (const auto& command : commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, pptx::model::PathMove>) {
            last_move = place(c.x, c.y);
            if (pending_move) {
              path.points.back() = last_move;
            } else {
              path.move_to(last_move);
            }
            pending_move = true;
            open = true;
          } else if constexpr (std::is_same_v<C, pptx::model::PathClose>) {
            if (open && !pending_move) path.close();
            if (open && pending_move) {
              path.verbs.pop_back();
              path.points.pop_back();
              pending_move = false;
            }
            open = false;
          } else {
            begin();
            pending_move = false;
            drew = true;
            if constexpr (std::is_same_v<C, pptx::model::PathLine>) {
              path.line_to(place(c.x, c.y));
            } else if constexpr (std::is_same_v<C, pptx::model::PathQuad>) {
              const Point p0 = path.points.back();
              const Point q = place(c.cpx, c.cpy), p = place(c.x, c.y);
              path.cubic_to({p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)},
                            {p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)}, p);
            } else {
              path.cubic_to(place(c.cp1x, c.cp1y), place(c.cp2x, c.cp2y), place(c.x, c.y));
            }
          }
        },
        command);
  }
  if (pending_move) {
    path.verbs.pop_back();
    path.points.pop_back();
  }
  if (!drew || path.empty() || !path.bounds()) return std::nullopt;
  return path;
}

Path rect_path(double left, double top, double right, double bottom) {
  Path path;
  path.move_to({left, top});
  path.line_to({right, top});
  path.line_to({right, bottom});
  path.line_to({left, bottom});
  path.close();
  return path;
}

}  // namespace velmora::raster

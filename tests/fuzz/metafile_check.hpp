#pragma once
// What every metafile playback must give, whatever the bytes: nothing, or
// between one and the shape limit of shapes whose points and stroke widths
// are all finite. A breach aborts the fuzzing run.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "render/metafile/playback.hpp"

inline void check_metafile_shapes(const std::optional<std::vector<velmora::render::MetafileShape>>& shapes) {
  if (!shapes) return;
  if (shapes->empty() || shapes->size() > velmora::render::metafile::max_shapes) std::abort();
  for (const auto& shape : *shapes) {
    if (shape.stroke && !std::isfinite(shape.stroke->width)) std::abort();
    for (const auto& command : shape.path) {
      const bool finite = std::visit(
          [](const auto& c) {
            if constexpr (requires { c.x; }) return std::isfinite(c.x) && std::isfinite(c.y);
            return true;
          },
          command);
      if (!finite) std::abort();
    }
  }
}

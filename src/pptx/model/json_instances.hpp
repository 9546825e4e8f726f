#pragma once
// The JSON entry points of the slide and shape-tree records are compiled once,
// in json_instances.cpp, and only declared here: every reader and writer of a
// slide or a shape tree would otherwise compile the whole tree's codecs again.
#include <vector>

#include "json/instances.hpp"
#include "pptx/model/chart_part.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/slide.hpp"
#include "pptx/model/table.hpp"
#include "pptx/model/text_body.hpp"

#define VELMORA_PPTX_MODEL_JSON_ENTRY_POINTS(kind)                                   \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::ShapeNode);                \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::ShapeList);                \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::Shape);                    \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::GroupShape);               \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::Picture);                  \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::GraphicFrame);             \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::GraphicFrameData);         \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::Table);                    \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::ChartPart);                \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::ChartSpace);               \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::TextBody);                 \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::Slide);                    \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::SlideLayout);              \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::pptx::model::SlideMaster);              \
  VELMORA_JSON_ENTRY_POINTS(kind, std::vector<::velmora::pptx::model::Slide>);       \
  VELMORA_JSON_ENTRY_POINTS(kind, std::vector<::velmora::pptx::model::SlideLayout>); \
  VELMORA_JSON_ENTRY_POINTS(kind, std::vector<::velmora::pptx::model::SlideMaster>)

VELMORA_PPTX_MODEL_JSON_ENTRY_POINTS(extern template);

#pragma once
// The values the presentation's operations take and give: deck snapshots,
// edit results, arguments and render outputs. Callers name them from here.
#include "edit/comment_edits.hpp"
#include "edit/deck_reads.hpp"
#include "edit/session.hpp"
#include "edit/shape_creation.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/snapshot.hpp"
#include "edit/text_edits.hpp"
#include "pptx/model/media.hpp"
#include "pptx/view/deck_view.hpp"
#include "raster/render.hpp"
#include "render/display_list.hpp"

namespace velmora::presentation {

// Reads.
using DeckSnapshot = edit::DeckSnapshot;
using SharedDeckSnapshot = edit::SharedDeckSnapshot;
using SharedSlideSnapshot = edit::SharedSlideSnapshot;
using SlideSnapshot = pptx::view::SlideSnapshot;
using ShapeSnapshot = pptx::view::ShapeSnapshot;
using StorySnapshot = pptx::view::StorySnapshot;
using ParagraphSnapshot = pptx::view::ParagraphSnapshot;
using RunSnapshot = pptx::view::RunSnapshot;
using CommentSnapshot = edit::CommentSnapshot;
using Stroke = edit::Stroke;
using MediaPart = pptx::model::MediaPart;
using AdjustValueMap = pptx::model::AdjustValueMap;
using CommentFlavor = pptx::model::CommentFlavor;
using pptx::view::shape_kind_name;

// Arguments.
using SlideArgument = edit::SlideArgument;
using EditOrigin = edit::EditOrigin;
using TextStyle = pptx::view::TextStyle;
using Rect = edit::Rect;
using CommentAuthorship = edit::CommentAuthorship;

// Edit results.
using SlideEdit = edit::SlideEdit;
using ShapeEdit = edit::ShapeEdit;
using TransformEdit = edit::TransformEdit;
using FillEdit = edit::FillEdit;
using StrokeEdit = edit::StrokeEdit;
using AdjustEdit = edit::AdjustEdit;
using TextEdit = edit::TextEdit;
using CommentEdit = edit::CommentEdit;

// Render outputs.
using DisplayList = render::DisplayList;
using RenderedPng = raster::RenderedPng;
using render::write_display_list_json;

}  // namespace velmora::presentation

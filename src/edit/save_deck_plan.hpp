#pragma once
// The save plan of a deck that differs from its source: each slide kept,
// patched or new in the deck's order, the comment parts to rewrite and the
// notes that changed. Built from plain snapshots; nothing is written.
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/writer/save_plan.hpp"
#include "pptx/writer/staging.hpp"

namespace velmora::edit {

// `source` is the snapshot the unedited source package reads as; `package`
// is that package. Source slides the plan does not name are dropped.
DeckResult<pptx::writer::SavePlan> write_deck_to_package(const DeckSnapshot& current, const DeckSnapshot& source,
                                                         const pptx::writer::SourcePackage& package);

// The plan's entry for one deck slide: new when no source slide has its id
// (`source` null), kept when it equals that source slide, else patched.
DeckResult<pptx::writer::SlideSave> plan_slide(const SlideSnapshot& slide, const SlideSnapshot* source,
                                               const pptx::model::PptxPackage& package);

// The plan of slide entries already made, one per deck slide in order, with
// the comment and notes rewrites. Of the slides only their ids, source parts
// and notes are read, so shape-less outlines of the two decks will do. New
// comments join the authors the package's author part lists; a part that
// cannot be read fails the plan as a Write error.
DeckResult<pptx::writer::SavePlan> finish_plan(std::vector<pptx::writer::SlideSave> slides, const DeckSnapshot& current,
                                               const DeckSnapshot& source, const pptx::model::PptxPackage& package);

}  // namespace velmora::edit

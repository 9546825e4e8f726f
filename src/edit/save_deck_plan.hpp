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

}  // namespace velmora::edit

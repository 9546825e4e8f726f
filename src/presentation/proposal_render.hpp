#pragma once
// A slide as a pending proposal would leave it: the proposal's edits applied
// to a fresh scratch copy of the deck, then that copy's slide laid out with
// the presentation's fonts. The live deck and the proposal store are left as
// they were; the preview cache is neither read nor written.
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>

#include "edit/proposals/store.hpp"
#include "render/display_list.hpp"
#include "text/font_store.hpp"
#include "text/layout_error.hpp"

namespace velmora::presentation {

using ProposalRenderFailure = std::variant<edit::proposals::ProposalError, text::LayoutError>;

// `slide_index` is resolved against the live deck; a copy without a slide at
// that index is SlideOutsideDeck.
std::expected<render::DisplayList, ProposalRenderFailure> render_proposal(const text::FontStore& fonts,
                                                                          edit::DeckSession& session,
                                                                          const edit::proposals::ProposalStore& store,
                                                                          std::string_view id,
                                                                          std::uint64_t slide_index);

}  // namespace velmora::presentation

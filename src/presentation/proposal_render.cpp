#include "presentation/proposal_render.hpp"

#include "edit/shape_edits.hpp"
#include "render/slide_layout.hpp"

namespace velmora::presentation {

std::expected<render::DisplayList, ProposalRenderFailure> render_proposal(const text::FontStore& fonts,
                                                                          edit::DeckSession& session,
                                                                          const edit::proposals::ProposalStore& store,
                                                                          std::string_view id,
                                                                          std::uint64_t slide_index) {
  auto fork = edit::proposals::fork_proposal(session, store, id);
  if (!fork) return std::unexpected(std::move(fork.error()));
  auto input = edit::read_deck_for_render(*fork->scratch, slide_index);
  if (!input) {
    if (input.error().kind == edit::DeckErrorKind::IndexOutOfRange) {
      return std::unexpected(text::LayoutError::slide_outside_deck(slide_index));
    }
    return std::unexpected(edit::proposals::ProposalError(std::move(input.error())));
  }
  auto list = render::layout_slide(fonts, *fork->scratch->package, *input);
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(*list);
}

}  // namespace velmora::presentation

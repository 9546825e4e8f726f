#pragma once
// Reads that remember: the slide snapshots of a session, kept between reads
// and dropped slide by slide when a transaction changes a record a slide's
// read looked at (its slide record, a shape record it listed or read, a story
// it read). A read of the deck then reads again only the slides something
// changed under, and a read of one slide copies that slide. Every answer is
// the one read_deck_snapshot gives: whenever the kept slides cannot show that
// the whole read would succeed (an error anywhere, or a read cap that the
// slides reach together), the whole deck is read as before and its answer
// returned.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

struct DeckSession;
struct ReadCache;

// A new, empty cache and the subscription that keeps it in step with the
// document's transactions.
DeckResult<std::shared_ptr<ReadCache>> watch_reads(crdt::Document& document, crdt::ObserverSubscription& subscription);

// Gives the session `to`, whose document was just copied from the document
// of `from` (block for block, nothing changed since), a view of the slide
// reads `from` keeps, not a copy: reads of the copy then read again only
// what changes on it, and everything once `from` changes.
void share_kept_reads(const DeckSession& from, DeckSession& to);

// The slide read the session keeps for the id, with what it charged against
// the caps of a deck read; none when it keeps none. A kept read is what
// reading the slide now gives.
struct KeptSlideRead {
  SharedSlideSnapshot slide;
  std::uint64_t shapes = 0;
  std::uint64_t stories = 0;
  std::uint64_t textBytes = 0;
};
std::optional<KeptSlideRead> kept_slide_read(const DeckSession& session, std::string_view id);

// The deck, as read_deck_snapshot reads it.
DeckResult<DeckSnapshot> read_session_deck(const DeckSession& session);
// The same with the kept slide reads shared rather than copied.
DeckResult<SharedDeckSnapshot> read_session_deck_shared(const DeckSession& session);
// The slide at the index of the slide list, as read_deck_snapshot reads it,
// or none when the deck has fewer slides.
DeckResult<std::optional<SlideSnapshot>> read_session_slide(const DeckSession& session, std::size_t index);
// The deck as read_deck_snapshot reads it, holding only the slides whose ids
// are listed (each once, in deck order); ids naming no slide are left out.
DeckResult<DeckSnapshot> read_session_slides(const DeckSession& session, std::span<const std::string> ids);
// The same, holding the slides whose ids are listed and every slide whose
// read looked at one of the listed shape records.
DeckResult<DeckSnapshot> read_session_slides_around(const DeckSession& session, std::span<const std::string> slide_ids,
                                                    std::span<const std::string> shape_ids);
// The slide list (see read_slide_list), kept until the order or a slide
// record's presence changes.
DeckResult<std::vector<std::string>> read_session_slide_list(const DeckSession& session);

}  // namespace velmora::edit

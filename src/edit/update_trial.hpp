#pragma once
// A peer's update tried on the replica's own document before the document
// takes it: integrated inside a trial (crdt/trial.hpp) that no observer of
// the document sees, the deck it leaves read through a view of the
// session's kept slide reads (only what the update touched is read again)
// and checked as every read of a deck is checked, then taken back. The
// document and its kept reads are left as they were, whatever the outcome.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

struct DeckSession;

struct TriedUpdate {
  // The deck the update leaves; the slides not read anew are the session's
  // kept reads.
  SharedDeckSnapshot deck;
  // The slides read anew, and whether the comments changed: what the value
  // rules judge.
  std::vector<std::string> fresh;
  bool everything = false;
  bool comments = false;
  // What the live document takes: the update's new blocks and the runs of
  // deleted ids its deletions lie in, its format marks tidied.
  std::vector<std::uint8_t> runs;
};

// The tried update, or the check's error (the update is then refused). None
// when a trial cannot decide it: blocks or deletions wait in the document
// before or after the update, it changes the package data or what lies
// outside the deck's records, or the live deck does not read. The whole-deck
// route decides those.
DeckResult<std::optional<TriedUpdate>> try_peer_update(DeckSession& session, crdt::Update update);

// The value rules over what the tried update brings: the slides read anew
// (every slide when `everything`) and, when they changed, the comments,
// each record compared with the record of the same id as the session's
// document holds it now, before it takes the update. The slides not read
// anew read as the live document reads them, so the rules pass them as they
// pass an unchanged record; the live slides compared with are the ones read
// anew and every one holding a shape they hold, so that each shape finds the
// record it was. A value the source file holds is held.
DeckResult<void> check_tried_values(const DeckSession& session, const TriedUpdate& tried);

}  // namespace velmora::edit

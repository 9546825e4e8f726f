#pragma once
// Trials: changes made to a document and then taken back or kept. While a
// trial runs, the store changes exactly as it would without one (deletions
// collect and merge what they would), and notes first what it changes of
// the blocks from before the trial: the shape and content of each such
// block it cuts, merges, collects or deletes inside, the older ids it
// deletes, the keep marks it moves, and the tables, sequences and kinds of
// the older branches and roots it writes or collects. What a trial writes
// (its update against the state it began from) is what the same changes
// write on the document with no trial running.
//
// Ending the trial takes everything since it began back: the blocks made
// since go, and the older blocks get their shape, content, marks and
// neighbours back, so the document is block for block what it was (it
// encodes to the same bytes, reads and edits alike). Keeping the trial
// leaves the store as the same changes would have left it with no trial.
#include "crdt/doc.hpp"

namespace velmora::crdt {

// Starts a trial on the store; false (and nothing started) when one runs
// already or the store holds what a trial cannot take back: blocks or
// deletions that wait, holes, or nested documents.
bool begin_trial(BlockStore& store);

// Ends the trial, taking back everything since it began, what it left
// waiting and what an undo re-created included. False when that could not
// be done exactly (the store no longer matches the trial's notes, as when
// something changed the store around the transactions, or the trial lost
// branches it pinned): the store is then left in a state that must not be
// used again.
bool end_trial(BlockStore& store);

// Ends the trial keeping everything it did: the store is then exactly what
// the same transactions would have left with no trial running, and what
// waits stays waiting. False only when no trial runs (nothing changes).
bool keep_trial(BlockStore& store);

}  // namespace velmora::crdt

#pragma once
// Trials: changes made to a document and then taken back. While a trial
// runs, the store keeps every block from before it as a block of its own
// with its content (nothing older is collected or merged, and a deletion
// inside an older item cuts it), and notes which older ids it deleted and
// which older maps and texts it wrote. Ending the trial removes every block
// made since it began and gives the deleted ids back, so the document reads,
// encodes and edits as before. Its blocks may be cut finer than before: the
// pieces of an older item cut during the trial stay pieces.
//
// What a trial writes (its update against the state it began from) is what
// the same changes on a copy write while an undo manager keeps what they
// delete, as a scratch session's does. Without that, a new item inside an
// older type deleted in the same trial is written as a deleted item where a
// copy, collecting the type, writes a collected run.
#include "crdt/doc.hpp"

namespace velmora::crdt {

// Starts a trial on the store; false (and nothing started) when one runs
// already or the store holds what a trial cannot take back: blocks or
// deletions that wait, or nested documents.
bool begin_trial(BlockStore& store);

// Ends the trial, taking back everything since it began. False when that
// could not be done exactly (a trial that took in waiting blocks or nested
// documents, or re-created items as an undo does): the store is then left
// in a state that must not be used again.
bool end_trial(BlockStore& store);

}  // namespace velmora::crdt

#pragma once
// The undo manager: captures the changes that tracked origins make to a
// scope of shared types, and undoes or redoes them as new transactions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crdt/doc.hpp"

namespace velmora::crdt {

struct UndoStackItem {
  std::string guid;
  DeleteSet deletions;
  DeleteSet insertions;
};

struct UndoOptions {
  // Origins whose transactions are captured (the manager adds its own).
  std::vector<std::string> tracked_origins;
  std::uint64_t capture_timeout_ms = 500;
  // Milliseconds; must never go backwards.
  std::function<std::uint64_t()> clock;
  std::function<bool(WriteTransaction&)> capture_filter;
};

class UndoManager {
 public:
  // A manager over the given root or nested branches of one document.
  static Result<std::unique_ptr<UndoManager>> create(Document doc, const std::vector<Branch*>& scope,
                                                     UndoOptions options);
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Adds a branch (and its document) to what is captured.
  Result<void> expand_scope(Document doc, Branch* branch);
  // Each returns true when a stack item was applied with a change.
  Result<bool> undo();
  Result<bool> redo();
  // The next captured change opens a new stack item.
  void reset();

  const std::string& origin() const;
  const std::vector<UndoStackItem>& undo_stack() const;
  const std::vector<UndoStackItem>& redo_stack() const;

  struct State;

 private:
  explicit UndoManager(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace velmora::crdt

#pragma once
// Observer lists: callbacks under keys with deferred removal, the document's
// event registry and the observers of shared types.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "crdt/id_set.hpp"

namespace velmora::crdt {

class WriteTransaction;
class Document;
struct Branch;
struct Event;

// Keys queued for removal; shared between a list and its subscriptions.
struct PendingRemovals {
  std::vector<std::string> keys;
  bool borrowed = false;  // single-thread borrow flag
};

template <class Signature>
struct ObserverList {
  using Callback = std::function<Signature>;
  std::unordered_map<std::string, Callback> table;
  // Made for the first subscription that queues its removal here: most
  // lists of a document never get one.
  std::shared_ptr<PendingRemovals> pending;

  // The removal queue, made on first use.
  const std::shared_ptr<PendingRemovals>& queue() {
    if (!pending) pending = std::make_shared<PendingRemovals>();
    return pending;
  }
  // Removes the callbacks whose keys were queued.
  void apply_pending() {
    if (!pending || pending->keys.empty()) return;
    if (pending->borrowed) std::abort();  // internal defect: queue taken twice
    pending->borrowed = true;
    std::vector<std::string> keys = std::move(pending->keys);
    pending->keys.clear();
    pending->borrowed = false;
    for (const auto& k : keys) table.erase(k);
  }
  // Puts the callback under the key; returns true when it replaced one.
  bool insert(std::string key, Callback cb) {
    auto [it, inserted] = table.insert_or_assign(std::move(key), std::move(cb));
    return !inserted;
  }
  void subscribe(std::string key, Callback cb) {
    apply_pending();
    insert(std::move(key), std::move(cb));
  }
  bool remove(const std::string& key) { return table.erase(key) > 0; }
  bool has_subscribers() const { return !table.empty(); }

  template <class... Args>
  void emit(Args&&... args) {
    apply_pending();
    for (auto& [key, cb] : table) cb(args...);
  }
};

// Releasing a subscription queues its key for removal from its list; it
// never calls or releases the callback itself.
class ObserverSubscription {
 public:
  ObserverSubscription() = default;
  ObserverSubscription(std::string key, std::weak_ptr<PendingRemovals> queue)
      : key_(std::move(key)), queue_(std::move(queue)) {}
  ObserverSubscription(ObserverSubscription&& o) noexcept : key_(std::move(o.key_)), queue_(std::move(o.queue_)) {
    o.queue_.reset();
  }
  ObserverSubscription& operator=(ObserverSubscription&& o) noexcept {
    if (this != &o) {
      release();
      key_ = std::move(o.key_);
      queue_ = std::move(o.queue_);
      o.queue_.reset();
    }
    return *this;
  }
  ObserverSubscription(const ObserverSubscription&) = delete;
  ObserverSubscription& operator=(const ObserverSubscription&) = delete;
  ~ObserverSubscription() { release(); }

  const std::string& key() const { return key_; }
  void release() {
    if (auto q = queue_.lock()) q->keys.push_back(key_);
    queue_.reset();
  }

 private:
  std::string key_;
  std::weak_ptr<PendingRemovals> queue_;
};

struct StateVector;
class DeleteSet;

struct CleanupEvent;
struct SubdocsEvent;

// The seven document events.
struct DocumentEvents {
  ObserverList<void(WriteTransaction&)> commit_start;
  ObserverList<void(WriteTransaction&)> after_transaction;
  ObserverList<void(WriteTransaction&, const CleanupEvent&)> transaction_cleanup;
  ObserverList<void(WriteTransaction&, const std::vector<std::uint8_t>&)> update_v1;
  ObserverList<void(WriteTransaction&, const SubdocsEvent&)> subdocs;
  ObserverList<void(WriteTransaction&, const Document&)> destroy;
};

// The observers of one shared type.
struct BranchObservers {
  ObserverList<void(WriteTransaction&, const Event&)> type;
  ObserverList<void(WriteTransaction&, const std::vector<const Event*>&)> deep;
};

}  // namespace velmora::crdt

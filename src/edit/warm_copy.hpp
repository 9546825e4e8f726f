#pragma once
// A warm copy of a session's live document, kept in step with it, on which a
// peer's update is integrated and checked before the live document takes it.
// Each live transaction's own update (its new blocks and its deletions) is
// queued and replayed on the copy before the next check, so keeping the copy
// in step costs what the changes cost. The copy also keeps the deck read of
// its last check, slide by slide, with the ids each slide's read depends on:
// a check re-reads only the slides, stories and lists an integration wrote
// or deleted, and the deck it returns is built from those reads.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"

namespace velmora::edit {

struct DeckSession;

// The top-level records an integration wrote or deleted.
struct TouchedRecords {
  bool everything = false;
  bool slideOrder = false;
  bool meta = false;
  bool packageData = false;
  bool comments = false;
  std::unordered_set<std::string> slides;
  std::unordered_set<std::string> shapes;
  std::unordered_set<std::string> stories;
  void merge(TouchedRecords&& other);
  bool empty() const;
};

// One slide as the last check read it, with what its read builds against the
// deck-wide caps and every id its shape tree lists (present or not). The
// read is shared with the decks the checks returned.
struct WarmSlide {
  SharedSlideSnapshot snapshot;
  std::uint64_t shapes = 0;
  std::uint64_t stories = 0;
  std::uint64_t textBytes = 0;
  std::unordered_set<std::string> listed;
};

struct WarmCopy {
  crdt::Document document;
  std::shared_ptr<const pptx::model::PptxPackage> package;
  // Updates of live transactions not yet replayed here.
  std::shared_ptr<std::vector<std::vector<std::uint8_t>>> queued;
  crdt::ObserverSubscription liveSubscription;
  // Set while the live document integrates an update the copy already holds.
  std::shared_ptr<bool> skipLive;
  // What the copy has taken since its deck was last read and checked.
  TouchedRecords touched;
  // Set until the live document first takes an update whole from the copy,
  // which makes any deletion the copy's building left behind its own too.
  bool owesAll = true;
  std::vector<std::string> order;
  std::unordered_map<std::string, WarmSlide> slides;
  bool read = false;
  // The fork base's own: what every transaction on it touched (a trial's
  // edits and integrations included), and whether its reads were checked and
  // current when the running trial began, so that the trial's deck can be
  // read from them.
  std::optional<crdt::ObserverSubscription> ownSubscription;
  bool readBeforeTrial = false;

  explicit WarmCopy(crdt::Document doc) : document(std::move(doc)) {}
};

// Makes the session's warm copy from its cached full state when it has none,
// and follows the live document from then on.
DeckResult<WarmCopy*> ensure_warm_copy(DeckSession& session);
// Replays the queued live transactions on the copy.
DeckResult<void> replay_live_changes(WarmCopy& warm);
// Integrates an update on the copy with the origin "pptx:remote", noting
// what it touched. When nothing waited in the copy before and nothing waits
// after, returns what the integration added in the form the live document
// takes it: the new blocks, and the runs of deleted ids its deletions lie
// in. Otherwise none: the live document then takes the copy's whole
// difference, what waits included.
DeckResult<std::optional<std::vector<std::uint8_t>>> integrate_on_warm(WarmCopy& warm, crdt::Update update);
// Whether blocks or deletions wait in the document (or it cannot be read).
bool holds_waiting(const crdt::Document& document);
// Starts a trial (crdt/trial.hpp) on the session's fork base, made or
// brought up to date first (its reads too, checked as a peer's update is,
// without the value rules), and returns a scratch session over it that
// shares the live session's kept reads: a fork that costs what is done on
// it. The base is a second copy that follows the live document like the
// warm copy, kept apart from it: a trial may leave its blocks cut finer,
// and the warm copy writes what the live document takes from a peer in its
// own block form. None when blocks or deletions wait in the live document
// (a fork made from its full state holds them, the base never does) or in
// the base, or when the base could not be made or brought up to date (it is
// then dropped). The trial runs until the ForkTrial returned ends.
struct ForkTrial {
  DeckSession* live = nullptr;
  ForkTrial() = default;
  explicit ForkTrial(DeckSession& session) : live(&session) {}
  ForkTrial(ForkTrial&& o) noexcept : live(std::exchange(o.live, nullptr)) {}
  ForkTrial& operator=(ForkTrial&& o) noexcept {
    if (this != &o) {
      end();
      live = std::exchange(o.live, nullptr);
    }
    return *this;
  }
  // Takes the trial back; a base that cannot be taken back exactly is
  // dropped, and the next fork builds it anew.
  ~ForkTrial() { end(); }
  bool running() const { return live != nullptr; }
  void end();
};
struct TrialFork {
  ForkTrial trial;
  std::unique_ptr<DeckSession> scratch;
};
std::optional<TrialFork> fork_on_trial(DeckSession& session);
// A fork for work dropped or encoded before the caller returns: a trial on
// the fork base when the session copies its forks and the base can carry
// one, else a scratch copy (fork_session) with no trial.
DeckResult<TrialFork> fork_deck(DeckSession& session);
// What a check of a copy's deck is for: a peer's update on the warm copy
// (the values of the records read anew are judged against the same records
// as the session's live document holds them, and the reads are kept); the
// fork base brought up to the live deck before a trial (no values judged,
// reads kept); a trial on the fork base (no values judged, and nothing kept:
// the trial is taken back).
enum class WarmCheck : std::uint8_t { update, base, trial };
// Checks what the copy has taken since its last check under the rules of the
// full check (load_deck_meta's, and for an update the value rules), and
// returns the deck it now reads, sharing every slide read with the copy (a
// slide not read anew is the one the last check returned).
DeckResult<SharedDeckSnapshot> check_warm_deck(WarmCopy& warm, const DeckSession& session, WarmCheck mode);
// The deck a fork reads, checked as load_session_deck checks it. On a trial
// of the fork base whose reads were checked and current when it began, it
// is read from those reads and what the trial touched; otherwise the scratch
// session reads it.
DeckResult<SharedDeckSnapshot> load_fork_deck(DeckSession& live, const ForkTrial& trial, const DeckSession& scratch);

}  // namespace velmora::edit

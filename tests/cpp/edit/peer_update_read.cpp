// Peer updates replayed from seeded runs: the deck an update returns against
// the deck the replica reads after it.
#include <gtest/gtest.h>

#include <random>

#include "crdt/update.hpp"
#include "edit/collaboration.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "edit/warm_copy.hpp"
#include "peer_replay.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::peer_replay;

namespace {}  // namespace

// A replica holds blocks that wait behind a flipped id, the valid block of
// that id then arrives with a later block of the same peer set aside beside
// the flipped one. The deck returned for the update must be the deck the
// replica reads straight afterwards, and a replica rebuilt from its full
// state must hold the same. Found by a seeded run of peer updates
// with text bytes flipped; the seeds below replay the failing sequences.
TEST(PeerUpdateRead, ReturnedDeckIsTheReplicasReadWhenBlocksWait) {
  const auto paths = test::sample_deck_paths();
  for (int seed : {1227, 1514, 2585}) {
    const auto& path = paths[static_cast<std::size_t>(seed) % paths.size()];
    SCOPED_TRACE(path.filename().string() + " seed " + std::to_string(seed));
    const auto bytes = test::read_file_bytes(path);
    SessionPtr peer = open_replica(bytes, 2);
    SessionPtr replica = open_replica(bytes, 4);
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    for (int step = 0; step < 14; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 9)(rng);
      if (what <= 3) {
        random_local_edit(*peer, rng);
      } else if (what <= 5) {
        random_local_edit(*replica, rng);
      } else {
        auto update = diff_for_peer(*peer, encode_session_state_vector(*replica));
        if (what == 7 && !update->empty()) {
          const auto bit = std::uniform_int_distribution<std::size_t>(0, update->size() * 8 - 1)(rng);
          (*update)[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        if (what >= 8) flip_in_text(*update, rng);
        const auto by_replica = apply_peer_update(*replica, *update);
        if (by_replica) {
          EXPECT_EQ(*by_replica, read_deck(*replica)) << "step " << step;
        }
        // A replica rebuilt from the full state holds and reads the same.
        auto rebuilt = fork_session(*replica);
        ASSERT_TRUE(rebuilt) << rebuilt.error().display();
        EXPECT_EQ(read_deck(**rebuilt), read_deck(*replica)) << "step " << step;
        EXPECT_TRUE(*crdt::decode_state_vector(encode_session_state_vector(**rebuilt)) ==
                    *crdt::decode_state_vector(encode_session_state_vector(*replica)))
            << "step " << step;
        EXPECT_EQ(holds_waiting((*rebuilt)->document), holds_waiting(replica->document));
        if (what == 6) (void)apply_peer_update(*peer, *diff_for_peer(*replica, encode_session_state_vector(*peer)));
      }
    }
  }
}

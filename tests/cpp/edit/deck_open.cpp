// Opening a session from PPTX bytes, and the client ids of new replicas.
#include "edit/deck_open.hpp"

#include <gtest/gtest.h>

#include "../sample_decks.hpp"
#include "edit/deck_reads.hpp"
#include "edit/save.hpp"

using namespace velmora::edit;

TEST(DeckOpen, ClientIdsFromRandomWords) {
  struct Case {
    std::uint64_t word;
    std::uint64_t id;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{~0ULL, kMaxSessionClientId}, Case{1ULL << 53, 1},
                        Case{(1ULL << 53) | 7, 6}}) {
    EXPECT_EQ(client_id_from_random(c.word), c.id) << c.word;
  }
}

TEST(DeckOpen, OpensBytesOrReportsWhichLayerRefused) {
  const auto bytes = velmora::test::read_file_bytes(VELMORA_SHARED_DIR "/corpus/pptx/sld-slides.pptx");
  auto session = open_deck_from_bytes(bytes, {}, kStandaloneClientId);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)->clientId, 1u);
  EXPECT_EQ(read_slide_list(**session)->size(), 3u);

  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'z', 'i', 'p'};
  auto refused = open_deck_from_bytes(garbage, {}, kStandaloneClientId);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<velmora::pptx::PackageError>(refused.error()));
  auto bad_client = open_deck_from_bytes(bytes, {}, 0);
  ASSERT_FALSE(bad_client);
  EXPECT_EQ(std::get<DeckError>(bad_client.error()).display(), "invalid client ID 0");
}

TEST(DeckOpen, CopiedBorrowedAndSharedBytesOpenAlike) {
  // Saving copies unchanged parts out of the bytes the package holds or
  // borrows, so an unedited save shows each entry reads the whole archive.
  const auto bytes = velmora::test::read_file_bytes(VELMORA_SHARED_DIR "/corpus/pptx/sld-slides.pptx");
  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'z', 'i', 'p'};
  using Open = std::expected<SessionPtr, OpenFailure> (*)(const std::vector<std::uint8_t>&);
  const Open opens[] = {
      [](const std::vector<std::uint8_t>& b) { return open_deck_from_bytes(b, {}, kStandaloneClientId); },
      [](const std::vector<std::uint8_t>& b) { return open_deck_from_borrowed_bytes(b, {}, kStandaloneClientId); },
      [](const std::vector<std::uint8_t>& b) {
        return open_deck_from_shared_bytes(std::make_shared<const std::vector<std::uint8_t>>(b), {},
                                           kStandaloneClientId);
      },
  };
  auto reference = open_deck_from_bytes(bytes, {}, kStandaloneClientId);
  ASSERT_TRUE(reference);
  const auto saved = save_deck_to_pptx(**reference);
  ASSERT_TRUE(saved);
  const auto refusal = std::get<velmora::pptx::PackageError>(open_deck_from_bytes(garbage, {}, 1).error()).display();
  for (std::size_t i = 0; i < std::size(opens); ++i) {
    auto session = opens[i](bytes);
    ASSERT_TRUE(session) << i;
    const auto copy = save_deck_to_pptx(**session);
    ASSERT_TRUE(copy) << i;
    EXPECT_EQ(*copy, *saved) << i;
    auto refused = opens[i](garbage);
    ASSERT_FALSE(refused) << i;
    EXPECT_EQ(std::get<velmora::pptx::PackageError>(refused.error()).display(), refusal) << i;
  }
}

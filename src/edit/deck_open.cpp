#include "edit/deck_open.hpp"

#include "pptx/package/loader.hpp"

namespace velmora::edit {

std::expected<SessionPtr, OpenFailure> open_deck_from_bytes(std::span<const std::uint8_t> bytes,
                                                            const pptx::ParseLimits& limits, std::uint64_t client_id) {
  auto package = pptx::package::load_pptx_package(bytes, limits);
  if (!package) return std::unexpected(OpenFailure(std::move(package.error())));
  auto session = open_source_deck_session(std::move(*package), client_id);
  if (!session) return std::unexpected(OpenFailure(std::move(session.error())));
  return std::move(*session);
}

std::uint64_t client_id_from_random(std::uint64_t random_word) {
  const std::uint64_t id = random_word & kMaxSessionClientId;
  return id == 0 ? 1 : id;
}

}  // namespace velmora::edit

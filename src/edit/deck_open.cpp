#include "edit/deck_open.hpp"

#include "pptx/package/loader.hpp"

namespace velmora::edit {

namespace {

// The session around a package as a load left it, or the failure of either.
std::expected<SessionPtr, OpenFailure> open_loaded(std::expected<pptx::model::PptxPackage, pptx::PackageError> package,
                                                   std::uint64_t client_id) {
  if (!package) return std::unexpected(OpenFailure(std::move(package.error())));
  auto session = open_source_deck_session(std::move(*package), client_id);
  if (!session) return std::unexpected(OpenFailure(std::move(session.error())));
  return std::move(*session);
}

}  // namespace

std::expected<SessionPtr, OpenFailure> open_deck_from_bytes(std::span<const std::uint8_t> bytes,
                                                            const pptx::ParseLimits& limits, std::uint64_t client_id) {
  return open_loaded(pptx::package::load_pptx_package(bytes, limits), client_id);
}

std::expected<SessionPtr, OpenFailure> open_deck_from_borrowed_bytes(std::span<const std::uint8_t> bytes,
                                                                     const pptx::ParseLimits& limits,
                                                                     std::uint64_t client_id) {
  return open_loaded(pptx::package::load_pptx_package_borrowing(bytes, limits), client_id);
}

std::expected<SessionPtr, OpenFailure> open_deck_from_shared_bytes(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const pptx::ParseLimits& limits, std::uint64_t client_id) {
  return open_loaded(pptx::package::load_pptx_package(std::move(bytes), limits), client_id);
}

std::uint64_t client_id_from_random(std::uint64_t random_word) {
  const std::uint64_t id = random_word & kMaxSessionClientId;
  return id == 0 ? 1 : id;
}

}  // namespace velmora::edit

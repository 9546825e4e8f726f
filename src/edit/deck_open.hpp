#pragma once
// Opening a deck session straight from PPTX bytes: the package is read under
// the caller's limits, fingerprinted and bootstrapped into a new session.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "edit/session.hpp"
#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"

namespace velmora::edit {

// Client id of every deck opened without collaboration.
inline constexpr std::uint64_t kStandaloneClientId = 1;

// A package the reader refused, or a session the deck could not build.
using OpenFailure = std::variant<pptx::PackageError, DeckError>;

// Reads the bytes in place; the package keeps its own copy of what saving
// needs.
std::expected<SessionPtr, OpenFailure> open_deck_from_bytes(std::span<const std::uint8_t> bytes,
                                                            const pptx::ParseLimits& limits, std::uint64_t client_id);
// The same over bytes the caller keeps, unchanged, for as long as the session
// (and every session forked from it) lives: the package reads them where they
// stand for saving and the fingerprint instead of keeping a copy.
std::expected<SessionPtr, OpenFailure> open_deck_from_borrowed_bytes(std::span<const std::uint8_t> bytes,
                                                                     const pptx::ParseLimits& limits,
                                                                     std::uint64_t client_id);
// The same over bytes the caller shares: the package holds them instead of a
// copy.
std::expected<SessionPtr, OpenFailure> open_deck_from_shared_bytes(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const pptx::ParseLimits& limits, std::uint64_t client_id);

// A client id for a new replica from the secure random word: 1 or an even
// number up to 2^53 - 2.
std::uint64_t client_id_from_random(std::uint64_t random_word);

}  // namespace velmora::edit

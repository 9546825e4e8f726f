#pragma once
// Saving a deck session as PPTX bytes. The source package is never
// regenerated: a deck equal to what its source file reads as is written back
// entry for entry; otherwise the source parts are patched by a save plan.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "pptx/base/error.hpp"

namespace velmora::edit {

// The failure of a save: a deck error met reading or planning the deck, or
// the package writer's own failure, kept with its kind.
struct SaveError {
  enum class Kind : std::uint8_t { Deck = 0, Package = 1 };
  Kind kind = Kind::Deck;
  DeckError deck;              // Kind::Deck
  pptx::PackageError package;  // Kind::Package

  SaveError() = default;
  SaveError(DeckError error) : deck(std::move(error)) {}  // NOLINT: a deck error is one
  SaveError(pptx::PackageError error) : kind(Kind::Package), package(std::move(error)) {}  // NOLINT: so is a writer's

  // The deck error's message, or the writer's behind "could not write PPTX: ".
  std::string display() const;
};

// The session's document and package are only read.
std::expected<std::vector<std::uint8_t>, SaveError> save_deck_to_pptx(const DeckSession& session);

// The snapshot an unedited deck opened from the package reads as, built from
// the package alone.
DeckResult<DeckSnapshot> source_deck_snapshot(const pptx::model::PptxPackage& package);

}  // namespace velmora::edit

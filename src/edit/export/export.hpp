#pragma once
// Structured export: a deck session, or PPTX bytes read as the unedited deck
// they open as, walked in slide and shape-tree order into structured content
// with anchors, provenance and diagnostics, under block, byte and visit
// limits.
// Options out of bounds are a refusal (ExportFailure), never an error; a
// deck that cannot be read is a DeckError.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

#include "edit/deck_error.hpp"
#include "edit/export/options.hpp"
#include "edit/export/records.hpp"
#include "edit/session.hpp"

namespace velmora::edit::structured {

// The walk stops after this many visited records, whatever the options.
inline constexpr std::uint64_t kMaxVisits = 4000000;
// What a truncated export closes with, reserved from maxBytes at the start
// with the comma before it.
ExportDiagnostic truncation_diagnostic();

// The content, or the refusal of the options.
using ExportOutcome = std::variant<PptxStructuredContent, ExportFailure>;

struct SessionExport {
  std::string version;  // the session's version token, taken before the walk
  ExportOutcome outcome;
};

// Walks the committed state of the session under one read transaction.
DeckResult<PptxStructuredContent> walk_structured_export(const DeckSession& session,
                                                         const CheckedExportOptions& options, AnchorScope scope);

// Source parts' SHA-256 digests (64 lower-case hexadecimal digits) by part
// name, nothing for a part that cannot be read.
using PartDigests = std::unordered_map<std::string, std::optional<std::string>>;

// Anchor scope "snapshot" over a package already read: the walk of the
// unedited deck the package opens as, read from its plain snapshot.
// `known` holds digests of source parts already taken; the others are taken
// from the source archive when needed.
DeckResult<PptxStructuredContent> walk_package_snapshot(const pptx::model::PptxPackage& package,
                                                        const CheckedExportOptions& options, PartDigests known = {});

// Anchor scope "session".
DeckResult<SessionExport> export_session_content(const DeckSession& session, const PptxExportOptions& options);
// Anchor scope "snapshot": the options are checked before the bytes are
// read; an unreadable package is the Parse error "could not parse PPTX: {}".
DeckResult<ExportOutcome> export_package_bytes(std::span<const std::uint8_t> bytes, const PptxExportOptions& options);

}  // namespace velmora::edit::structured

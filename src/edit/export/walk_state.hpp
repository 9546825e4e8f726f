#pragma once
// The state of one structured walk: the budgets every record is admitted
// against, the diagnostics so far with their caps, the visit count, the part
// digests computed so far and the stories that could not be projected.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/export/deck_records.hpp"
#include "edit/export/export.hpp"
#include "edit/export/options.hpp"
#include "edit/export/records.hpp"
#include "edit/reader.hpp"
#include "edit/requests/projection.hpp"
#include "opc/package_part.hpp"
#include "pptx/model/package.hpp"

namespace velmora::edit::structured {

inline constexpr std::size_t kMaxDiagnostics = 1000;
inline constexpr std::uint64_t kMaxDiagnosticsPerCode = 100;
// The text a walk may read (story texts, graphic data) is bounded by this
// multiple of maxBytes, so records listed again and again under many parents
// cannot make a walk read without end what it never writes.
inline constexpr std::uint64_t kReadBytesPerOutputByte = 16;

struct WalkState {
  WalkState(const CheckedExportOptions& options, const pptx::model::PptxPackage& package, DeckRecords& records,
            PartDigests known = {});

  const CheckedExportOptions& options;
  const pptx::model::PptxPackage& package;
  DeckRecords& records;

  std::vector<ExportDiagnostic> diagnostics;
  std::uint64_t byteBudget = 0;
  std::uint64_t bytesUsed = 0;
  std::uint64_t blocksUsed = 0;
  std::uint64_t visits = 0;
  std::uint64_t textRead = 0;
  bool stopped = false;
  std::uint64_t hiddenShapesOnSlide = 0;
  std::array<std::uint64_t, kDiagnosticCodeCount> diagnosticCounts{};
  std::bitset<kDiagnosticCodeCount> onceCodes;
  PartDigests partDigests;
  std::unordered_set<std::string> reportedInheritedParts;
  // Stories whose projection failed, with the message it gave.
  std::unordered_map<std::string, std::string> failedStories;
  // Package parts by name (their content read from the source archive when
  // hashed), and the lookups the story projection makes (by package slide;
  // it indexes no deck slide).
  std::unordered_map<std::string_view, const opc::PackagePart*> parts;
  requests::DeckIndex index;

  // Counts one visited record; false (and stopped) past the visit limit.
  bool visit();
  // Counts text about to be read; false (and stopped) past the read bound.
  bool read_text(std::uint64_t bytes);
  // Stops when `bytes` more could not fit the budget.
  bool fits(std::uint64_t bytes);
  // Admits a record of `size` bytes appended to a list (`comma` when the
  // list is not empty), or set in place of a null (admit_fill: the 4 bytes
  // of the null are given back).
  bool admit(std::uint64_t size, bool comma, bool block);
  bool admit_fill(std::uint64_t size, bool block = false);
  void push(DiagnosticCode code, DiagnosticSeverity severity, std::optional<PptxAnchor> anchor, std::string message);
  // The part's SHA-256 as 64 lower-case hexadecimal digits, computed once.
  std::optional<std::string> part_sha256_hex(const std::string& part);
};

}  // namespace velmora::edit::structured

#include "edit/export/walk_state.hpp"

#include <span>
#include <utility>

#include "edit/digest.hpp"
#include "edit/export/export.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/source.hpp"

namespace velmora::edit::structured {

WalkState::WalkState(const CheckedExportOptions& options_, const pptx::model::PptxPackage& package_,
                     DeckRecords& records_, PartDigests known)
    : options(options_),
      package(package_),
      records(records_),
      partDigests(std::move(known)),
      index(SlideList(std::vector<SlideSnapshot>{}), package_) {
  if (package.source) {
    parts.reserve(package.source->sourceParts.size());
    for (const opc::PackagePart& part : package.source->sourceParts) parts.try_emplace(part.name, &part);
  }
}

bool WalkState::visit() {
  if (++visits > kMaxVisits) stopped = true;
  return !stopped;
}

bool WalkState::read_text(std::uint64_t bytes) {
  textRead += bytes;
  if (textRead > options.maxBytes * kReadBytesPerOutputByte) stopped = true;
  return !stopped;
}

bool WalkState::fits(std::uint64_t bytes) {
  if (bytesUsed + bytes > byteBudget) stopped = true;
  return !stopped;
}

bool WalkState::admit(std::uint64_t size, bool comma, bool block) {
  if (stopped) return false;
  const std::uint64_t cost = size + (comma ? 1 : 0);
  if (bytesUsed + cost > byteBudget || (block && blocksUsed + 1 > options.maxBlocks)) {
    stopped = true;
    return false;
  }
  bytesUsed += cost;
  if (block) ++blocksUsed;
  return true;
}

bool WalkState::admit_fill(std::uint64_t size, bool block) {
  if (stopped) return false;
  const std::uint64_t cost = size > 4 ? size - 4 : 0;
  if (bytesUsed + cost > byteBudget || (block && blocksUsed + 1 > options.maxBlocks)) {
    stopped = true;
    return false;
  }
  bytesUsed += cost;
  if (block) ++blocksUsed;
  return true;
}

void WalkState::push(DiagnosticCode code, DiagnosticSeverity severity, std::optional<PptxAnchor> anchor,
                     std::string message) {
  if (stopped || diagnostics.size() >= kMaxDiagnostics) return;
  const std::uint64_t count = ++diagnosticCounts[static_cast<std::size_t>(code)];
  if (count > kMaxDiagnosticsPerCode + 1) return;
  ExportDiagnostic diagnostic{code, severity, std::move(anchor), std::move(message)};
  if (count == kMaxDiagnosticsPerCode + 1)
    diagnostic = {code, DiagnosticSeverity::info, std::nullopt, "Further diagnostics with this code were omitted."};
  if (!admit(measured_size(diagnostic), !diagnostics.empty(), false)) return;
  diagnostics.push_back(std::move(diagnostic));
}

std::optional<std::string> WalkState::part_sha256_hex(const std::string& part) {
  if (auto it = partDigests.find(part); it != partDigests.end()) return it->second;
  std::optional<std::string> digest;
  if (auto it = parts.find(part); it != parts.end()) {
    if (auto content = pptx::package::read_package_part(*it->second, package.source->archive))
      digest = sha256_hex(content->bytes());
  }
  partDigests.emplace(part, digest);
  return digest;
}

}  // namespace velmora::edit::structured

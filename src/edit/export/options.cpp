#include "edit/export/options.hpp"

namespace velmora::edit::structured {

namespace {

std::unexpected<ExportFailure> refuse(ExportFailureCode code, std::string message) {
  return std::unexpected(ExportFailure{code, std::nullopt, std::move(message)});
}

}  // namespace

json::Result<PptxExportOptions> deserialize_export_options(std::string_view text) {
  return json::parse_json<PptxExportOptions>(text);
}

json::Result<PptxMarkdownOptions> deserialize_markdown_options(std::string_view text) {
  return json::parse_json<PptxMarkdownOptions>(text);
}

std::expected<std::uint64_t, ExportFailure> validate_markdown_max_bytes(std::optional<std::uint32_t> max_bytes) {
  if (!max_bytes) return kDefaultMaxBytes;
  if (*max_bytes < kMinMaxBytes)
    return refuse(ExportFailureCode::invalid_options, "maxBytes must be at least " + std::to_string(kMinMaxBytes));
  if (*max_bytes > kMaxMaxBytes)
    return refuse(ExportFailureCode::limit_exceeded, "maxBytes may be at most " + std::to_string(kMaxMaxBytes));
  return *max_bytes;
}

std::expected<CheckedExportOptions, ExportFailure> validate_export_options(const PptxExportOptions& options) {
  CheckedExportOptions checked;
  if (options.maxBlocks) {
    if (*options.maxBlocks == 0) return refuse(ExportFailureCode::invalid_options, "maxBlocks must be at least 1");
    if (*options.maxBlocks > kMaxMaxBlocks)
      return refuse(ExportFailureCode::limit_exceeded, "maxBlocks may be at most " + std::to_string(kMaxMaxBlocks));
    checked.maxBlocks = *options.maxBlocks;
  }
  auto max_bytes = validate_markdown_max_bytes(options.maxBytes);
  if (!max_bytes) return std::unexpected(std::move(max_bytes.error()));
  checked.maxBytes = *max_bytes;
  checked.includeHiddenSlides = options.includeHiddenSlides.value_or(false);
  checked.includeHiddenShapes = options.includeHiddenShapes.value_or(false);
  checked.includeNotes = options.includeNotes.value_or(false);
  checked.includeComments = options.includeComments.value_or(false);
  checked.includeFormatting = options.includeFormatting.value_or(true);
  return checked;
}

}  // namespace velmora::edit::structured

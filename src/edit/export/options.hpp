#pragma once
// The options of an export as the host writes them, their checking into the
// values the walk uses, and the Markdown rendering's own options. Unreadable
// option text is the caller's value error; options out of bounds are an
// ExportFailure in the answer.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "edit/requests/export_failure.hpp"
#include "json/record.hpp"

namespace velmora::edit::structured {

using requests::ExportFailure;
using requests::ExportFailureCode;

inline constexpr std::uint64_t kDefaultMaxBlocks = 10000;
inline constexpr std::uint64_t kMaxMaxBlocks = 1000000;
inline constexpr std::uint64_t kDefaultMaxBytes = 8388608;
inline constexpr std::uint64_t kMinMaxBytes = 1024;
inline constexpr std::uint64_t kMaxMaxBytes = 67108864;

// Every member optional; null reads as absent.
struct PptxExportOptions {
  std::optional<bool> includeHiddenSlides;
  std::optional<bool> includeHiddenShapes;
  std::optional<bool> includeNotes;
  std::optional<bool> includeComments;
  std::optional<bool> includeFormatting;
  std::optional<std::uint32_t> maxBlocks;
  std::optional<std::uint32_t> maxBytes;
};

struct CheckedExportOptions {
  std::uint64_t maxBlocks = kDefaultMaxBlocks;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  bool includeHiddenSlides = false;
  bool includeHiddenShapes = false;
  bool includeNotes = false;
  bool includeComments = false;
  bool includeFormatting = true;
};

struct PptxMarkdownOptions {
  std::optional<std::uint32_t> maxBytes;
};

// The JSON reader's description of the first fault; the caller raises
// "invalid export options: {}".
json::Result<PptxExportOptions> deserialize_export_options(std::string_view text);
json::Result<PptxMarkdownOptions> deserialize_markdown_options(std::string_view text);
// Defaults applied, bounds checked (maxBlocks first).
std::expected<CheckedExportOptions, ExportFailure> validate_export_options(const PptxExportOptions& options);
// The Markdown byte limit: default and bounds as for the export's maxBytes.
std::expected<std::uint64_t, ExportFailure> validate_markdown_max_bytes(std::optional<std::uint32_t> max_bytes);

}  // namespace velmora::edit::structured

template <>
struct velmora::json::record_traits<velmora::edit::structured::PptxExportOptions> {
  using R = velmora::edit::structured::PptxExportOptions;
  static constexpr std::string_view name = "PptxExportOptions";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{
      json::member("includeHiddenSlides", &R::includeHiddenSlides).defaulted(),
      json::member("includeHiddenShapes", &R::includeHiddenShapes).defaulted(),
      json::member("includeNotes", &R::includeNotes).defaulted(),
      json::member("includeComments", &R::includeComments).defaulted(),
      json::member("includeFormatting", &R::includeFormatting).defaulted(),
      json::member("maxBlocks", &R::maxBlocks).defaulted(),
      json::member("maxBytes", &R::maxBytes).defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::edit::structured::PptxMarkdownOptions> {
  using R = velmora::edit::structured::PptxMarkdownOptions;
  static constexpr std::string_view name = "PptxMarkdownOptions";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("maxBytes", &R::maxBytes).defaulted()};
};

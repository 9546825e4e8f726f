#pragma once
// Markdown of structured content: one document with a heading per slide, the
// shapes' text as paragraphs, headings, list items and tables, labels for
// objects, the notes as a quote and the comments as a list. Every block that
// stands for a record carries an invisible marker "<!-- pptx-export:N -->",
// listed with the record's anchor. The content is checked first (ids,
// anchors, text tiling, table grids); the byte limit never fails: whole
// blocks only, then `truncated` and one closing diagnostic.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "edit/export/options.hpp"
#include "edit/export/records.hpp"

namespace velmora::edit::structured {

struct MarkdownAnchor {
  std::string marker;  // "pptx-export:{n}", n its position in the list
  PptxAnchor anchor;
  bool operator==(const MarkdownAnchor&) const = default;
};

struct MarkdownOutput {
  std::string markdown;  // empty, or ending in exactly one line feed
  std::vector<MarkdownAnchor> anchors;
  std::vector<ExportDiagnostic> diagnostics;
  bool truncated = false;
  bool operator==(const MarkdownOutput&) const = default;
};

inline constexpr std::uint64_t kMaxContentRecords = 16000000;
inline constexpr std::uint32_t kMaxContentNesting = 128;

// The checks the writer relies on; the first fault.
std::expected<void, ExportFailure> check_markdown_content(const PptxStructuredContent& content);
// Checks the byte limit and the content, then writes.
std::expected<MarkdownOutput, ExportFailure> write_markdown(const PptxStructuredContent& content,
                                                            std::optional<std::uint32_t> max_bytes);
// Writes the output as an answer member's value (keys in byte order).
void write_markdown_answer(json::AnswerWriter& w, const MarkdownOutput& output);

// ---- inline text (exposed for their tests) ---------------------------------------------

bool is_white_space(std::int32_t cp);
std::string escape_markdown_text(std::string_view text);
std::string escape_html_text(std::string_view text);
std::string escape_html_comment_text(std::string_view text);
std::string escape_link_destination(std::string_view href, bool markdown);
// Whether an external target may become a link: http, https or mailto,
// judged after undoing character references and percent-encoding.
bool link_target_allowed(std::string_view href);
std::string protect_line_start(std::string_view text);
std::string protect_leading_whitespace(std::string_view text);

}  // namespace velmora::edit::structured

template <>
struct velmora::json::record_traits<velmora::edit::structured::MarkdownAnchor> {
  using R = velmora::edit::structured::MarkdownAnchor;
  static constexpr std::string_view name = "MarkdownAnchor";
  static constexpr auto members = std::tuple{json::member("marker", &R::marker), json::member("anchor", &R::anchor)};
};
template <>
struct velmora::json::record_traits<velmora::edit::structured::MarkdownOutput> {
  using R = velmora::edit::structured::MarkdownOutput;
  static constexpr std::string_view name = "MarkdownOutput";
  static constexpr auto members = std::tuple{
      json::member("markdown", &R::markdown),
      json::member("anchors", &R::anchors),
      json::member("diagnostics", &R::diagnostics),
      json::member("truncated", &R::truncated),
  };
};

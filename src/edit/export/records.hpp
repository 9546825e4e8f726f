#pragma once
// The structured content of an export: slides, shapes, stories, paragraphs,
// runs, tables, notes and comments, each with an anchor back into the deck,
// and the diagnostics of what was left out. Every record is declared once
// here; that declaration gives its JSON value (keys in byte order), its
// compact byte count (json::measure_json, no text built) and its reader from
// content JSON handed back by a host, with the messages of the JSON engine.
// Absent optional members are written as null, never left out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "edit/requests/targets.hpp"
#include "json/instances.hpp"
#include "json/record.hpp"

namespace velmora::edit::structured {

using requests::TextRange;

// ---- anchors and provenance ---------------------------------------------------------

struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

struct SlideAnchor {
  std::string slideId;
  bool operator==(const SlideAnchor&) const = default;
};
struct ShapeAnchor {
  std::string slideId;
  std::string shapeId;
  bool operator==(const ShapeAnchor&) const = default;
};
struct NotesAnchor {
  std::string slideId;
  TextSpan range;
  bool operator==(const NotesAnchor&) const = default;
};
struct CommentAnchor {
  std::string slideId;
  std::string commentId;
  TextSpan range;
  bool operator==(const CommentAnchor&) const = default;
};
// An element of a source part (the whole part for an empty path).
struct SourcePartAnchor {
  std::string part;
  std::string partSha256;
  std::vector<std::uint32_t> path;
  bool operator==(const SourcePartAnchor&) const = default;
};

using PptxAnchorVariant =
    std::variant<SlideAnchor, ShapeAnchor, TextRange, NotesAnchor, CommentAnchor, SourcePartAnchor>;
// Tagged on "kind": slide, shape, range, notes, comment, sourcePart.
struct PptxAnchor : PptxAnchorVariant {
  using PptxAnchorVariant::PptxAnchorVariant;
  PptxAnchor() : PptxAnchorVariant(SlideAnchor{}) {}
  PptxAnchorVariant& as_variant() { return *this; }
  const PptxAnchorVariant& as_variant() const { return *this; }
};

struct SourceProvenance {
  std::string part;
  std::string partSha256;
  std::vector<std::uint32_t> path;
  std::optional<std::uint32_t> sldId;
  std::optional<std::uint32_t> sourceId;
  bool operator==(const SourceProvenance&) const = default;
};

// ---- diagnostics ---------------------------------------------------------------------

enum class DiagnosticCode : std::uint8_t {
  unsupported_content,
  image_data_omitted,
  unsupported_numbering,
  field_cached_result,
  provenance_unavailable,
  visibility_unknown,
  hidden_content_excluded,
  stories_omitted,
  formatting_omitted,
  inherited_content_omitted,
  notes_structure_omitted,
  merge_continuation_content_omitted,
  truncated,
  markdown_lossy,
};
inline constexpr std::size_t kDiagnosticCodeCount = 14;

enum class DiagnosticSeverity : std::uint8_t { info, warning, error };

struct ExportDiagnostic {
  DiagnosticCode code = DiagnosticCode::unsupported_content;
  DiagnosticSeverity severity = DiagnosticSeverity::info;
  std::optional<PptxAnchor> anchor;
  std::string message;
  bool operator==(const ExportDiagnostic&) const = default;
};

// ---- runs ----------------------------------------------------------------------------

// Formatting marks without fields, told apart by their position in ExportMark.
template <int N>
struct FlagMark {
  bool operator==(const FlagMark&) const = default;
};
using BoldMark = FlagMark<0>;
using ItalicMark = FlagMark<1>;
struct UnderlineMark {
  std::string style;
  bool operator==(const UnderlineMark&) const = default;
};
using SuperscriptMark = FlagMark<3>;
using SubscriptMark = FlagMark<4>;
using SmallCapsMark = FlagMark<5>;
using AllCapsMark = FlagMark<6>;

using ExportMarkVariant =
    std::variant<BoldMark, ItalicMark, UnderlineMark, SuperscriptMark, SubscriptMark, SmallCapsMark, AllCapsMark>;
struct ExportMark : ExportMarkVariant {
  using ExportMarkVariant::ExportMarkVariant;
  ExportMarkVariant& as_variant() { return *this; }
  const ExportMarkVariant& as_variant() const { return *this; }
};

struct ExportLink {
  std::string href;
  bool external = false;
  bool operator==(const ExportLink&) const = default;
};

// What every run carries beside its kind.
struct RunCommon {
  PptxAnchor anchor;
  std::optional<std::vector<ExportMark>> marks;  // absent without formatting
  std::optional<ExportLink> link;
  bool operator==(const RunCommon&) const = default;
};

struct TextRun {
  RunCommon common;
  std::string text;
  bool operator==(const TextRun&) const = default;
};
struct LineBreakRun {
  RunCommon common;
  bool operator==(const LineBreakRun&) const = default;
};
struct FieldRun {
  RunCommon common;
  std::optional<std::string> fieldType;
  std::string text;  // the cached result
  bool operator==(const FieldRun&) const = default;
};
struct UnsupportedRun {
  RunCommon common;
  std::string element;
  bool operator==(const UnsupportedRun&) const = default;
};

using ExportRunVariant = std::variant<TextRun, LineBreakRun, FieldRun, UnsupportedRun>;
// Tagged on "kind": text, lineBreak, field, unsupported.
struct ExportRun : ExportRunVariant {
  using ExportRunVariant::ExportRunVariant;
  ExportRunVariant& as_variant() { return *this; }
  const ExportRunVariant& as_variant() const { return *this; }
  RunCommon& common() {
    return std::visit([](auto& run) -> RunCommon& { return run.common; }, as_variant());
  }
  const RunCommon& common() const {
    return std::visit([](const auto& run) -> const RunCommon& { return run.common; }, as_variant());
  }
};

// ---- stories and paragraphs ------------------------------------------------------------

struct BulletList {
  std::string character;
  std::optional<std::string> font;
  bool operator==(const BulletList&) const = default;
};
struct NumberList {
  std::string scheme;
  std::uint32_t startAt = 0;
  std::uint32_t value = 0;
  std::optional<std::string> marker;
  bool operator==(const NumberList&) const = default;
};
using ExportListVariant = std::variant<BulletList, NumberList>;
struct ExportList : ExportListVariant {
  using ExportListVariant::ExportListVariant;
  ExportListVariant& as_variant() { return *this; }
  const ExportListVariant& as_variant() const { return *this; }
};

struct ExportParagraph {
  std::string id;
  PptxAnchor anchor;
  std::string paragraphId;
  std::uint32_t level = 0;
  std::optional<std::string> alignment;
  std::optional<std::string> bulletJson;  // the stored bullet text, unparsed
  std::optional<ExportList> list;
  std::vector<ExportRun> runs;
  bool operator==(const ExportParagraph&) const = default;
};

struct ExportStory {
  std::string id;
  PptxAnchor anchor;
  std::vector<ExportParagraph> paragraphs;
  bool operator==(const ExportStory&) const = default;
};

// ---- tables ------------------------------------------------------------------------------

struct CellPosition {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  bool operator==(const CellPosition&) const = default;
};

struct ExportTableCell {
  std::string id;
  PptxAnchor anchor;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t gridSpan = 1;
  std::uint32_t rowSpan = 1;
  bool merged = false;
  std::optional<CellPosition> mergeOrigin;
  std::optional<ExportStory> story;
  bool operator==(const ExportTableCell&) const = default;
};

struct ExportTableRow {
  std::vector<ExportTableCell> cells;
  bool operator==(const ExportTableRow&) const = default;
};

struct ExportTable {
  std::uint32_t columns = 0;
  std::vector<ExportTableRow> rows;
  bool operator==(const ExportTable&) const = default;
};

// ---- shapes --------------------------------------------------------------------------------

enum class ExportShapeKind : std::uint8_t { shape, picture, graphicFrame, group, unknown };
enum class ExportObjectKind : std::uint8_t { picture, video, audio, chart, smartArt, embeddedObject, unknown };

struct ExportPlaceholder {
  std::optional<std::string> type;
  std::optional<std::uint32_t> index;
  bool operator==(const ExportPlaceholder&) const = default;
};

struct ExportObject {
  std::string id;
  ExportObjectKind kind = ExportObjectKind::unknown;
  std::string element;
  std::optional<std::string> uri;
  std::vector<std::string> relationshipIds;
  std::vector<std::string> parts;
  std::vector<std::string> externalTargets;
  bool operator==(const ExportObject&) const = default;
};

struct ExportShape {
  std::string id;
  PptxAnchor anchor;
  ExportShapeKind kind = ExportShapeKind::shape;
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  bool hidden = false;
  std::optional<ExportPlaceholder> placeholder;
  std::optional<SourceProvenance> provenance;
  std::vector<ExportStory> stories;
  std::optional<ExportTable> table;
  std::optional<ExportObject> object;
  std::vector<ExportShape> children;
  bool operator==(const ExportShape&) const = default;
};

// ---- comments, notes, slides and the document ------------------------------------------------

struct ExportComment {
  std::string id;
  PptxAnchor anchor;
  std::string commentId;
  std::optional<std::string> author;
  std::optional<std::string> date;
  std::optional<std::string> parentId;
  bool resolved = false;
  std::string text;
  bool operator==(const ExportComment&) const = default;
};

struct ExportNotes {
  std::string id;
  PptxAnchor anchor;
  std::string text;
  std::optional<SourceProvenance> provenance;
  bool operator==(const ExportNotes&) const = default;
};

struct ExportSlide {
  std::string id;
  std::uint32_t index = 0;
  PptxAnchor anchor;
  std::optional<std::string> name;
  std::optional<bool> hidden;  // absent when the deck does not record it
  std::optional<SourceProvenance> provenance;
  std::vector<ExportShape> shapes;
  std::optional<ExportNotes> notes;
  std::vector<ExportComment> comments;
  bool operator==(const ExportSlide&) const = default;
};

enum class AnchorScope : std::uint8_t { session, snapshot };
enum class ReadingOrder : std::uint8_t { shapeTree };

struct IncludedContent {
  bool hiddenSlides = false;
  bool hiddenShapes = false;
  bool notes = false;
  bool comments = false;
  bool formatting = true;
  bool operator==(const IncludedContent&) const = default;
};

inline constexpr std::uint8_t kSchemaVersion = 1;

struct PptxStructuredContent {
  std::uint8_t schemaVersion = kSchemaVersion;
  AnchorScope anchorScope = AnchorScope::session;
  ReadingOrder readingOrder = ReadingOrder::shapeTree;
  IncludedContent included;
  std::vector<ExportSlide> slides;
  std::vector<ExportDiagnostic> diagnostics;
  bool truncated = false;
  bool operator==(const PptxStructuredContent&) const = default;
};

// The schema version, refused when it is not the one this engine writes, as
// soon as it is read (before the members after it).
struct SchemaVersionCodec {
  static std::string unsupported(std::uint64_t version);
  template <class Sink>
  static void write(Sink& s, std::uint8_t v) {
    s.unsigned_integer(v);
  }
  static bool read(json::Reader& r, std::uint8_t& out) {
    if (!json::codec<std::uint8_t>::read(r, out)) return false;
    if (out != kSchemaVersion) return r.fail_here(unsupported(out));
    return true;
  }
  static bool read(const json::Content& c, std::uint8_t& out, json::Error& err) {
    if (!json::codec<std::uint8_t>::read(c, out, err)) return false;
    if (out != kSchemaVersion) return json::content_fail(err, unsupported(out));
    return true;
  }
};

}  // namespace velmora::edit::structured

// ---- descriptions -----------------------------------------------------------------------------

namespace velmora::json {

namespace ex = ::velmora::edit::structured;

template <>
struct record_traits<ex::TextSpan> {
  using R = ex::TextSpan;
  static constexpr std::string_view name = "TextSpan";
  static constexpr auto members = std::tuple{member("start", &R::start), member("end", &R::end)};
};
template <>
struct record_traits<ex::SlideAnchor> {
  using R = ex::SlideAnchor;
  static constexpr std::string_view name = "SlideAnchor";
  static constexpr std::string_view expecting = "struct variant PptxAnchor::Slide";
  static constexpr auto members = std::tuple{member("slideId", &R::slideId)};
};
template <>
struct record_traits<ex::ShapeAnchor> {
  using R = ex::ShapeAnchor;
  static constexpr std::string_view name = "ShapeAnchor";
  static constexpr std::string_view expecting = "struct variant PptxAnchor::Shape";
  static constexpr auto members = std::tuple{member("slideId", &R::slideId), member("shapeId", &R::shapeId)};
};
template <>
struct record_traits<ex::NotesAnchor> {
  using R = ex::NotesAnchor;
  static constexpr std::string_view name = "NotesAnchor";
  static constexpr std::string_view expecting = "struct variant PptxAnchor::Notes";
  static constexpr auto members = std::tuple{member("slideId", &R::slideId), member("range", &R::range)};
};
template <>
struct record_traits<ex::CommentAnchor> {
  using R = ex::CommentAnchor;
  static constexpr std::string_view name = "CommentAnchor";
  static constexpr std::string_view expecting = "struct variant PptxAnchor::Comment";
  static constexpr auto members =
      std::tuple{member("slideId", &R::slideId), member("commentId", &R::commentId), member("range", &R::range)};
};
template <>
struct record_traits<ex::SourcePartAnchor> {
  using R = ex::SourcePartAnchor;
  static constexpr std::string_view name = "SourcePartAnchor";
  static constexpr std::string_view expecting = "struct variant PptxAnchor::SourcePart";
  static constexpr auto members =
      std::tuple{member("part", &R::part), member("partSha256", &R::partSha256), member("path", &R::path)};
};
template <>
struct tagged_traits<ex::PptxAnchor> {
  static constexpr std::string_view name = "PptxAnchor";
  static constexpr std::string_view tag = "kind";
  static constexpr bool tag_names_only = true;
  static constexpr std::array<std::string_view, 6> variants{"slide", "shape",   "range",
                                                            "notes", "comment", "sourcePart"};
  static auto& as_variant(ex::PptxAnchor& a) { return a.as_variant(); }
  static const auto& as_variant(const ex::PptxAnchor& a) { return a.as_variant(); }
};
template <>
struct record_traits<ex::SourceProvenance> {
  using R = ex::SourceProvenance;
  static constexpr std::string_view name = "SourceProvenance";
  static constexpr auto members = std::tuple{
      member("part", &R::part),   member("partSha256", &R::partSha256), member("path", &R::path),
      member("sldId", &R::sldId), member("sourceId", &R::sourceId),
  };
};

template <>
struct enum_traits<ex::DiagnosticCode> {
  static constexpr std::string_view name = "DiagnosticCode";
  static constexpr std::array<std::string_view, ex::kDiagnosticCodeCount> variants{
      "unsupported-content",
      "image-data-omitted",
      "unsupported-numbering",
      "field-cached-result",
      "provenance-unavailable",
      "visibility-unknown",
      "hidden-content-excluded",
      "stories-omitted",
      "formatting-omitted",
      "inherited-content-omitted",
      "notes-structure-omitted",
      "merge-continuation-content-omitted",
      "truncated",
      "markdown-lossy",
  };
};
template <>
struct enum_traits<ex::DiagnosticSeverity> {
  static constexpr std::string_view name = "DiagnosticSeverity";
  static constexpr std::array<std::string_view, 3> variants{"info", "warning", "error"};
};
template <>
struct record_traits<ex::ExportDiagnostic> {
  using R = ex::ExportDiagnostic;
  static constexpr std::string_view name = "ExportDiagnostic";
  static constexpr auto members = std::tuple{
      member("code", &R::code),
      member("severity", &R::severity),
      member("anchor", &R::anchor),
      member("message", &R::message),
  };
};

template <int N>
struct record_traits<ex::FlagMark<N>> {
  static constexpr std::array<std::string_view, 7> names{
      "struct variant ExportMark::Bold",      "struct variant ExportMark::Italic",
      "struct variant ExportMark::Underline", "struct variant ExportMark::Superscript",
      "struct variant ExportMark::Subscript", "struct variant ExportMark::SmallCaps",
      "struct variant ExportMark::AllCaps",
  };
  static constexpr std::string_view name = names[N];
  static constexpr std::string_view expecting = names[N];
  static constexpr auto members = std::tuple<>{};
};
template <>
struct record_traits<ex::UnderlineMark> {
  using R = ex::UnderlineMark;
  static constexpr std::string_view name = "UnderlineMark";
  static constexpr std::string_view expecting = "struct variant ExportMark::Underline";
  static constexpr auto members = std::tuple{member("style", &R::style)};
};
template <>
struct tagged_traits<ex::ExportMark> {
  static constexpr std::string_view name = "ExportMark";
  static constexpr std::string_view tag = "kind";
  static constexpr bool tag_names_only = true;
  static constexpr std::array<std::string_view, 7> variants{"bold",      "italic",    "underline", "superscript",
                                                            "subscript", "smallCaps", "allCaps"};
  static auto& as_variant(ex::ExportMark& m) { return m.as_variant(); }
  static const auto& as_variant(const ex::ExportMark& m) { return m.as_variant(); }
};
template <>
struct record_traits<ex::ExportLink> {
  using R = ex::ExportLink;
  static constexpr std::string_view name = "ExportLink";
  static constexpr auto members = std::tuple{member("href", &R::href), member("external", &R::external)};
};
template <>
struct record_traits<ex::RunCommon> {
  using R = ex::RunCommon;
  static constexpr std::string_view name = "ExportRun";
  static constexpr auto members =
      std::tuple{member("anchor", &R::anchor), member("marks", &R::marks), member("link", &R::link)};
};
template <>
struct record_traits<ex::TextRun> {
  using R = ex::TextRun;
  static constexpr std::string_view name = "ExportRun";
  static constexpr std::string_view expecting = "struct variant ExportRunKind::Text";
  static constexpr auto members = std::tuple{flatten(&R::common), member("text", &R::text)};
};
template <>
struct record_traits<ex::LineBreakRun> {
  using R = ex::LineBreakRun;
  static constexpr std::string_view name = "ExportRun";
  static constexpr std::string_view expecting = "struct variant ExportRunKind::LineBreak";
  static constexpr auto members = std::tuple{flatten(&R::common)};
};
template <>
struct record_traits<ex::FieldRun> {
  using R = ex::FieldRun;
  static constexpr std::string_view name = "ExportRun";
  static constexpr std::string_view expecting = "struct variant ExportRunKind::Field";
  static constexpr auto members =
      std::tuple{flatten(&R::common), member("fieldType", &R::fieldType), member("text", &R::text)};
};
template <>
struct record_traits<ex::UnsupportedRun> {
  using R = ex::UnsupportedRun;
  static constexpr std::string_view name = "ExportRun";
  static constexpr std::string_view expecting = "struct variant ExportRunKind::Unsupported";
  static constexpr auto members = std::tuple{flatten(&R::common), member("element", &R::element)};
};
template <>
struct tagged_traits<ex::ExportRun> {
  static constexpr std::string_view name = "ExportRun";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 4> variants{"text", "lineBreak", "field", "unsupported"};
  static auto& as_variant(ex::ExportRun& r) { return r.as_variant(); }
  static const auto& as_variant(const ex::ExportRun& r) { return r.as_variant(); }
};

template <>
struct record_traits<ex::BulletList> {
  using R = ex::BulletList;
  static constexpr std::string_view name = "BulletList";
  static constexpr std::string_view expecting = "struct variant ExportList::Bullet";
  static constexpr auto members = std::tuple{member("character", &R::character), member("font", &R::font)};
};
template <>
struct record_traits<ex::NumberList> {
  using R = ex::NumberList;
  static constexpr std::string_view name = "NumberList";
  static constexpr std::string_view expecting = "struct variant ExportList::Number";
  static constexpr auto members = std::tuple{member("scheme", &R::scheme), member("startAt", &R::startAt),
                                             member("value", &R::value), member("marker", &R::marker)};
};
template <>
struct tagged_traits<ex::ExportList> {
  static constexpr std::string_view name = "ExportList";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> variants{"bullet", "number"};
  static auto& as_variant(ex::ExportList& l) { return l.as_variant(); }
  static const auto& as_variant(const ex::ExportList& l) { return l.as_variant(); }
};
template <>
struct record_traits<ex::ExportParagraph> {
  using R = ex::ExportParagraph;
  static constexpr std::string_view name = "ExportParagraph";
  static constexpr auto members = std::tuple{
      member("id", &R::id),       member("anchor", &R::anchor),       member("paragraphId", &R::paragraphId),
      member("level", &R::level), member("alignment", &R::alignment), member("bulletJson", &R::bulletJson),
      member("list", &R::list),   member("runs", &R::runs),
  };
};
template <>
struct record_traits<ex::ExportStory> {
  using R = ex::ExportStory;
  static constexpr std::string_view name = "ExportStory";
  static constexpr auto members =
      std::tuple{member("id", &R::id), member("anchor", &R::anchor), member("paragraphs", &R::paragraphs)};
};

template <>
struct record_traits<ex::CellPosition> {
  using R = ex::CellPosition;
  static constexpr std::string_view name = "CellPosition";
  static constexpr auto members = std::tuple{member("row", &R::row), member("column", &R::column)};
};
template <>
struct record_traits<ex::ExportTableCell> {
  using R = ex::ExportTableCell;
  static constexpr std::string_view name = "ExportTableCell";
  static constexpr auto members = std::tuple{
      member("id", &R::id),         member("anchor", &R::anchor),           member("row", &R::row),
      member("column", &R::column), member("gridSpan", &R::gridSpan),       member("rowSpan", &R::rowSpan),
      member("merged", &R::merged), member("mergeOrigin", &R::mergeOrigin), member("story", &R::story),
  };
};
template <>
struct record_traits<ex::ExportTableRow> {
  using R = ex::ExportTableRow;
  static constexpr std::string_view name = "ExportTableRow";
  static constexpr auto members = std::tuple{member("cells", &R::cells)};
};
template <>
struct record_traits<ex::ExportTable> {
  using R = ex::ExportTable;
  static constexpr std::string_view name = "ExportTable";
  static constexpr auto members = std::tuple{member("columns", &R::columns), member("rows", &R::rows)};
};

template <>
struct enum_traits<ex::ExportShapeKind> {
  static constexpr std::string_view name = "ExportShapeKind";
  static constexpr std::array<std::string_view, 5> variants{"shape", "picture", "graphicFrame", "group", "unknown"};
};
template <>
struct enum_traits<ex::ExportObjectKind> {
  static constexpr std::string_view name = "ExportObjectKind";
  static constexpr std::array<std::string_view, 7> variants{"picture",  "video",          "audio",  "chart",
                                                            "smartArt", "embeddedObject", "unknown"};
};
template <>
struct record_traits<ex::ExportPlaceholder> {
  using R = ex::ExportPlaceholder;
  static constexpr std::string_view name = "ExportPlaceholder";
  static constexpr auto members = std::tuple{member("type", &R::type), member("index", &R::index)};
};
template <>
struct record_traits<ex::ExportObject> {
  using R = ex::ExportObject;
  static constexpr std::string_view name = "ExportObject";
  static constexpr auto members = std::tuple{
      member("id", &R::id),
      member("kind", &R::kind),
      member("element", &R::element),
      member("uri", &R::uri),
      member("relationshipIds", &R::relationshipIds),
      member("parts", &R::parts),
      member("externalTargets", &R::externalTargets),
  };
};
template <>
struct record_traits<ex::ExportShape> {
  using R = ex::ExportShape;
  static constexpr std::string_view name = "ExportShape";
  static constexpr auto members = std::tuple{
      member("id", &R::id),
      member("anchor", &R::anchor),
      member("kind", &R::kind),
      member("name", &R::name),
      member("title", &R::title),
      member("description", &R::description),
      member("hidden", &R::hidden),
      member("placeholder", &R::placeholder),
      member("provenance", &R::provenance),
      member("stories", &R::stories),
      member("table", &R::table),
      member("object", &R::object),
      member("children", &R::children),
  };
};

template <>
struct record_traits<ex::ExportComment> {
  using R = ex::ExportComment;
  static constexpr std::string_view name = "ExportComment";
  static constexpr auto members = std::tuple{
      member("id", &R::id),
      member("anchor", &R::anchor),
      member("commentId", &R::commentId),
      member("author", &R::author),
      member("date", &R::date),
      member("parentId", &R::parentId),
      member("resolved", &R::resolved),
      member("text", &R::text),
  };
};
template <>
struct record_traits<ex::ExportNotes> {
  using R = ex::ExportNotes;
  static constexpr std::string_view name = "ExportNotes";
  static constexpr auto members = std::tuple{member("id", &R::id), member("anchor", &R::anchor),
                                             member("text", &R::text), member("provenance", &R::provenance)};
};
template <>
struct record_traits<ex::ExportSlide> {
  using R = ex::ExportSlide;
  static constexpr std::string_view name = "ExportSlide";
  static constexpr auto members = std::tuple{
      member("id", &R::id),         member("index", &R::index),   member("anchor", &R::anchor),
      member("name", &R::name),     member("hidden", &R::hidden), member("provenance", &R::provenance),
      member("shapes", &R::shapes), member("notes", &R::notes),   member("comments", &R::comments),
  };
};
template <>
struct enum_traits<ex::AnchorScope> {
  static constexpr std::string_view name = "AnchorScope";
  static constexpr std::array<std::string_view, 2> variants{"session", "snapshot"};
};
template <>
struct enum_traits<ex::ReadingOrder> {
  static constexpr std::string_view name = "ReadingOrder";
  static constexpr std::array<std::string_view, 1> variants{"shapeTree"};
};
template <>
struct record_traits<ex::IncludedContent> {
  using R = ex::IncludedContent;
  static constexpr std::string_view name = "IncludedContent";
  static constexpr auto members = std::tuple{
      member("hiddenSlides", &R::hiddenSlides), member("hiddenShapes", &R::hiddenShapes), member("notes", &R::notes),
      member("comments", &R::comments),         member("formatting", &R::formatting),
  };
};
template <>
struct record_traits<ex::PptxStructuredContent> {
  using R = ex::PptxStructuredContent;
  static constexpr std::string_view name = "PptxStructuredContent";
  static constexpr auto members = std::tuple{
      member("schemaVersion", &R::schemaVersion).with_codec<ex::SchemaVersionCodec>(),
      member("anchorScope", &R::anchorScope),
      member("readingOrder", &R::readingOrder),
      member("included", &R::included),
      member("slides", &R::slides),
      member("diagnostics", &R::diagnostics),
      member("truncated", &R::truncated),
  };
};

}  // namespace velmora::json

// The content's entry points are compiled once, in records.cpp.
#define VELMORA_EXPORT_JSON_ENTRY_POINTS(kind)                                         \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::PptxStructuredContent); \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportSlide);           \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportShape);           \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportStory);           \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportParagraph);       \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportTable);           \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportTableRow);        \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportTableCell);       \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportObject);          \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportNotes);           \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportComment);         \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::ExportDiagnostic);      \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::PptxAnchor);            \
  VELMORA_JSON_ENTRY_POINTS(kind, ::velmora::edit::structured::SourceProvenance)

VELMORA_EXPORT_JSON_ENTRY_POINTS(extern template);

namespace velmora::edit::structured {

// The byte length of the record's compact JSON text, counted without
// writing it.
template <class T>
std::uint64_t measured_size(const T& record) {
  return json::json_length(record);
}

// Reads content JSON text; the first fault with its position.
json::Result<PptxStructuredContent> deserialize_structured_content(std::string_view text);

}  // namespace velmora::edit::structured

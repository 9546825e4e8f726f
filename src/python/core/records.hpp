#pragma once
// The records behind the module's value classes: immutable snapshots copied
// out of the engine at the time of a call (a deck's slides are copied out of
// the engine's immutable reads of that time when first read). Each record's
// `RecordTraits` lists
// its fields once: their Python attribute names, in the class's order, and
// where each value comes from. The getters and the repr texts are derived
// from that list; the texts derived from several fields (`Slide.text`,
// `Shape.text`, ...) are computed here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/number.hpp"
#include "json/quote.hpp"

namespace velmora::python {

using ByteString = std::vector<std::uint8_t>;
// Guide name to value, in ascending name order.
using Adjustments = std::vector<std::pair<std::string, double>>;

// ---------------------------------------------------------------------------
// Field lists. Each record's traits name its class and list its fields once:
//
//   template <> struct RecordTraits<RectRecord> {
//       using R = RectRecord;
//       static constexpr std::string_view name = "Rect";
//       static constexpr auto fields = std::tuple{field("x", &R::x), field("y", &R::y)};
//       static constexpr auto repr = shown("x", "y");  // Rect(x=1, y=2)
//   };
//
// `fields` are the class's attributes in their order: `field` reads a data
// member, `derived` computes a text from the whole record, and `repr_only`
// names a value that is no attribute. `repr` picks fields by name, in the
// repr's order.

template <class R>
struct RecordTraits;

// One field: its name and its source, a data member or a function computing
// the value from the whole record.
template <class R, class Source>
struct Field {
  const char* name;
  Source source;
  const char* doc = nullptr;  // the attribute's docstring; null: None
  bool attribute = true;

  // A reference into the record for a data member, a new text otherwise.
  decltype(auto) of(const R& record) const {
    if constexpr (std::is_member_object_pointer_v<Source>) {
      return (record.*source);
    } else {
      return source(record);
    }
  }
};

template <class R, class T>
constexpr Field<R, T R::*> field(const char* name, T R::* member, const char* doc = nullptr) {
  return {name, member, doc};
}

template <class R>
constexpr Field<R, std::string (*)(const R&)> derived(const char* name, std::string (*compute)(const R&)) {
  return {name, compute};
}

template <class R, class T>
constexpr Field<R, T R::*> repr_only(const char* name, T R::* member) {
  return {name, member, nullptr, false};
}

// The fields a repr shows, by name, in its order; with labels, "Rect(x=1,
// y=2)", or without, "TextRun(\"a\")".
template <std::size_t N>
struct ReprFields {
  std::array<std::string_view, N> names;
  bool labels;
};

template <std::size_t... N>
consteval ReprFields<sizeof...(N)> shown(const char (&... names)[N]) {
  return {{std::string_view(names, N - 1)...}, true};
}

template <std::size_t... N>
consteval ReprFields<sizeof...(N)> shown_unlabelled(const char (&... names)[N]) {
  return {{std::string_view(names, N - 1)...}, false};
}

template <class T>
concept Record = requires { RecordTraits<T>::fields; };

// ---------------------------------------------------------------------------
// Records.

struct TextRunRecord {
  std::string text;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<double> font_size;
  std::optional<std::string> color;
  std::optional<std::string> font_family;
  std::optional<std::string> underline;
};

struct ParagraphRecord {
  std::string id;
  std::optional<std::string> alignment;
  std::uint32_t level = 0;
  std::vector<TextRunRecord> runs;
};

struct StoryRecord {
  std::string id;
  std::uint32_t length = 0;  // UTF-16 code units, paragraph marks included
  std::vector<ParagraphRecord> paragraphs;
};

struct ShapeRecord {
  std::string id;
  std::string name;
  std::string kind;  // "shape", "picture", "graphicFrame" or "group"
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double rotation = 0.0;
  bool flip_h = false;
  bool flip_v = false;
  std::string geometry;
  Adjustments adjustments;
  std::optional<std::string> fill_color;
  std::optional<std::string> outline_color;
  std::optional<std::string> placeholder;
  std::optional<std::string> media_path;
  std::vector<StoryRecord> stories;
  std::vector<ShapeRecord> children;
};

struct SlideRecord {
  std::string id;
  std::uint64_t index = 0;
  std::optional<std::string> name;
  std::optional<std::string> layout;
  std::optional<std::string> part_path;
  std::vector<ShapeRecord> shapes;
};

// A deck's slides, each with its position as index. Made from the engine's
// shared slide reads, they are converted when first asked for, so a deck
// handed out and never looked into converts no slide; made from records,
// they are those records. Each slide's record is shared, so that decks can
// share the slides they have in common.
class DeckSlides {
 public:
  using Records = std::vector<std::shared_ptr<const SlideRecord>>;
  // Fills the empty vector with every slide's record.
  using Converter = std::function<void(Records&)>;

  DeckSlides() = default;
  DeckSlides(std::vector<SlideRecord> records);
  DeckSlides(std::initializer_list<SlideRecord> records) : DeckSlides(std::vector<SlideRecord>(records)) {}
  DeckSlides(std::size_t count, Converter convert);

  std::size_t size() const { return count_; }
  // The records, converted on the first call.
  const Records& records() const;

 private:
  struct Converted {
    std::once_flag once;
    Converter convert;
    Records records;
  };
  std::size_t count_ = 0;
  std::shared_ptr<Converted> converted_;
};

struct DeckRecord {
  std::int64_t width_emu = 0;
  std::int64_t height_emu = 0;
  DeckSlides slides;
};

struct RectRecord {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct StrokeRecord {
  std::optional<std::string> color;
  std::optional<double> width_pt;
};

struct MediaRecord {
  std::string path;
  std::string content_type;
  ByteString bytes;
};

struct DisplayListRecord {
  std::string json;
  std::uint64_t item_count = 0;
  float width = 0.0F;
  float height = 0.0F;
  std::uint32_t contract_version = 0;
};

struct PngRecord {
  ByteString bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t skipped_images = 0;
};

struct CommentRecord {
  std::string id;
  std::string slide_id;
  std::string author;
  std::string initials;
  std::string text;
  std::optional<std::string> created;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::optional<std::string> parent_id;
  bool resolved = false;
};

struct SlideEditRecord {
  std::string slide_id;
  std::optional<std::uint32_t> from_index;
  std::optional<std::uint32_t> to_index;
};

struct ShapeEditRecord {
  std::string slide_id;
  std::string shape_id;
  std::uint32_t index = 0;
};

struct TransformEditRecord {
  std::string slide_id;
  std::string shape_id;
  RectRecord before;
  RectRecord after;
};

struct FillEditRecord {
  std::string slide_id;
  std::string shape_id;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

struct StrokeEditRecord {
  std::string slide_id;
  std::string shape_id;
  std::optional<StrokeRecord> before;
  std::optional<StrokeRecord> after;
};

struct AdjustEditRecord {
  std::string slide_id;
  std::string shape_id;
  Adjustments before;
  Adjustments after;
};

struct TextEditRecord {
  std::string story_id;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;
};

struct CommentEditRecord {
  std::string comment_id;
  std::string slide_id;
  std::optional<std::string> parent_id;
  bool resolved = false;
};

// Derived texts.
std::string paragraph_text(const ParagraphRecord& paragraph);  // runs concatenated
std::string story_text(const StoryRecord& story);              // paragraphs joined with "\n"
std::string shape_text(const ShapeRecord& shape);  // non-empty story texts, then non-empty child texts, "\n"
std::string slide_text(const SlideRecord& slide);  // non-empty top-level shape texts, "\n"

// `len()` of the classes that have one.
std::uint32_t text_edit_length(const TextEditRecord& edit);  // end - start, 32-bit unsigned arithmetic

// ---------------------------------------------------------------------------
// The classes' fields. A sequence shows its length in a repr.

template <>
struct RecordTraits<DeckRecord> {
  using R = DeckRecord;
  static constexpr std::string_view name = "Deck";
  static constexpr auto fields = std::tuple{
      field("width_emu", &R::width_emu),
      field("height_emu", &R::height_emu),
      field("slides", &R::slides),
  };
  static constexpr auto repr = shown("width_emu", "height_emu", "slides");
};

template <>
struct RecordTraits<SlideRecord> {
  using R = SlideRecord;
  static constexpr std::string_view name = "Slide";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),         field("index", &R::index),         field("name", &R::name),
      field("layout", &R::layout), field("part_path", &R::part_path), field("shapes", &R::shapes),
      derived("text", slide_text),
  };
  static constexpr auto repr = shown("index", "id", "shapes");
};

template <>
struct RecordTraits<ShapeRecord> {
  using R = ShapeRecord;
  static constexpr std::string_view name = "Shape";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("kind", &R::kind),
      field("x", &R::x),
      field("y", &R::y),
      field("width", &R::width),
      field("height", &R::height),
      field("rotation", &R::rotation),
      field("flip_h", &R::flip_h),
      field("flip_v", &R::flip_v),
      field("geometry", &R::geometry),
      field("adjustments", &R::adjustments),
      field("fill_color", &R::fill_color),
      field("outline_color", &R::outline_color),
      field("placeholder", &R::placeholder),
      field("media_path", &R::media_path),
      field("stories", &R::stories),
      field("children", &R::children),
      derived("text", shape_text),
  };
  static constexpr auto repr = shown("id", "kind", "name");
};

template <>
struct RecordTraits<StoryRecord> {
  using R = StoryRecord;
  static constexpr std::string_view name = "Story";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("length", &R::length),
      field("paragraphs", &R::paragraphs),
      derived("text", story_text),
  };
  static constexpr auto repr = shown("id", "length");
};

template <>
struct RecordTraits<ParagraphRecord> {
  using R = ParagraphRecord;
  static constexpr std::string_view name = "Paragraph";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),     field("alignment", &R::alignment), field("level", &R::level),
      field("runs", &R::runs), derived("text", paragraph_text),
  };
  static constexpr auto repr = shown("level", "text");
};

template <>
struct RecordTraits<TextRunRecord> {
  using R = TextRunRecord;
  static constexpr std::string_view name = "TextRun";
  static constexpr auto fields = std::tuple{
      field("text", &R::text),           field("bold", &R::bold),   field("italic", &R::italic),
      field("font_size", &R::font_size), field("color", &R::color), field("font_family", &R::font_family),
      field("underline", &R::underline),
  };
  static constexpr auto repr = shown_unlabelled("text");
};

template <>
struct RecordTraits<RectRecord> {
  using R = RectRecord;
  static constexpr std::string_view name = "Rect";
  static constexpr auto fields = std::tuple{
      field("x", &R::x),
      field("y", &R::y),
      field("width", &R::width),
      field("height", &R::height),
  };
  static constexpr auto repr = shown("x", "y", "width", "height");
};

template <>
struct RecordTraits<StrokeRecord> {
  using R = StrokeRecord;
  static constexpr std::string_view name = "Stroke";
  static constexpr auto fields = std::tuple{
      field("color", &R::color),
      field("width_pt", &R::width_pt),
  };
  static constexpr auto repr = shown("color", "width_pt");
};

template <>
struct RecordTraits<MediaRecord> {
  using R = MediaRecord;
  static constexpr std::string_view name = "Media";
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("content_type", &R::content_type),
      field("bytes", &R::bytes),
  };
  static constexpr auto repr = shown("path", "content_type", "bytes");
};

template <>
struct RecordTraits<DisplayListRecord> {
  using R = DisplayListRecord;
  static constexpr std::string_view name = "DisplayList";
  static constexpr auto fields = std::tuple{
      field("width", &R::width),
      field("height", &R::height),
      field("contract_version", &R::contract_version),
      field("json", &R::json),
      repr_only("primitives", &R::item_count),
  };
  static constexpr auto repr = shown("width", "height", "primitives");
};

template <>
struct RecordTraits<PngRecord> {
  using R = PngRecord;
  static constexpr std::string_view name = "Png";
  static constexpr auto fields = std::tuple{
      field("width", &R::width),
      field("height", &R::height),
      field("skipped_images", &R::skipped_images,
            "Pictures the backend could not draw: bytes missing from the package,\n"
            "undecodable, or past its budget."),
      field("bytes", &R::bytes),
  };
  static constexpr auto repr = shown("width", "height", "bytes");
};

template <>
struct RecordTraits<CommentRecord> {
  using R = CommentRecord;
  static constexpr std::string_view name = "Comment";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("slide_id", &R::slide_id),
      field("author", &R::author),
      field("initials", &R::initials),
      field("text", &R::text),
      field("created", &R::created),
      field("x", &R::x),
      field("y", &R::y),
      field("parent_id", &R::parent_id),
      field("resolved", &R::resolved),
  };
  static constexpr auto repr = shown("id", "author", "resolved");
};

template <>
struct RecordTraits<SlideEditRecord> {
  using R = SlideEditRecord;
  static constexpr std::string_view name = "SlideEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("from_index", &R::from_index),
      field("to_index", &R::to_index),
  };
  static constexpr auto repr = shown("slide_id", "from_index", "to_index");
};

template <>
struct RecordTraits<ShapeEditRecord> {
  using R = ShapeEditRecord;
  static constexpr std::string_view name = "ShapeEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("shape_id", &R::shape_id),
      field("index", &R::index),
  };
  static constexpr auto repr = shown("shape_id", "index");
};

template <>
struct RecordTraits<TransformEditRecord> {
  using R = TransformEditRecord;
  static constexpr std::string_view name = "TransformEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("shape_id", &R::shape_id),
      field("before", &R::before),
      field("after", &R::after),
  };
  static constexpr auto repr = shown("shape_id", "after");
};

template <>
struct RecordTraits<FillEditRecord> {
  using R = FillEditRecord;
  static constexpr std::string_view name = "FillEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("shape_id", &R::shape_id),
      field("before", &R::before),
      field("after", &R::after),
  };
  static constexpr auto repr = shown("shape_id", "before", "after");
};

template <>
struct RecordTraits<StrokeEditRecord> {
  using R = StrokeEditRecord;
  static constexpr std::string_view name = "StrokeEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("shape_id", &R::shape_id),
      field("before", &R::before),
      field("after", &R::after),
  };
  static constexpr auto repr = shown("shape_id", "before", "after");
};

template <>
struct RecordTraits<AdjustEditRecord> {
  using R = AdjustEditRecord;
  static constexpr std::string_view name = "AdjustEdit";
  static constexpr auto fields = std::tuple{
      field("slide_id", &R::slide_id),
      field("shape_id", &R::shape_id),
      field("before", &R::before),
      field("after", &R::after),
  };
  static constexpr auto repr = shown("shape_id", "after");
};

template <>
struct RecordTraits<TextEditRecord> {
  using R = TextEditRecord;
  static constexpr std::string_view name = "TextEdit";
  static constexpr auto fields = std::tuple{
      field("story_id", &R::story_id),
      field("start", &R::start),
      field("end", &R::end),
      field("text", &R::text),
  };
  static constexpr auto repr = shown("story_id", "start", "end");
};

template <>
struct RecordTraits<CommentEditRecord> {
  using R = CommentEditRecord;
  static constexpr std::string_view name = "CommentEdit";
  static constexpr auto fields = std::tuple{
      field("comment_id", &R::comment_id),
      field("slide_id", &R::slide_id),
      field("parent_id", &R::parent_id),
      field("resolved", &R::resolved),
  };
  static constexpr auto repr = shown("comment_id");
};

// ---------------------------------------------------------------------------
// repr texts.

// The float layout of the adjustment map in `AdjustEdit`'s repr: a decimal
// point even on whole values (50000.0), exponent form at magnitudes of 1e16
// and above or below 1e-4 (1e16, 1.5e-5).
void append_debug_double(std::string& out, double value);
// A single-precision value printed with its own shortest digits (a width of
// 0.1f prints 0.1, not the digits of its double widening).
void append_repr_float(std::string& out, float value);
// {"name": value, ...} in ascending name order, values as append_debug_double.
void append_repr_adjustments(std::string& out, const Adjustments& adjustments);

template <Record R>
std::string repr(const R& record);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <>
struct IsVector<DeckSlides> : std::true_type {};

// One field's value as a repr shows it.
template <class T>
void append_repr_value(std::string& out, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (value) {
      append_repr_value(out, *value);
    } else {
      out += "None";
    }
  } else if constexpr (Record<T>) {
    out += repr(value);
  } else if constexpr (std::is_same_v<T, Adjustments>) {
    append_repr_adjustments(out, value);
  } else if constexpr (IsVector<T>::value) {
    json::append_u64(out, value.size());
  } else if constexpr (std::is_same_v<T, std::string>) {
    json::append_quoted(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, float>) {
    append_repr_float(out, value);
  } else if constexpr (std::is_same_v<T, double>) {
    json::append_repr_double(out, value);
  } else if constexpr (std::is_signed_v<T>) {
    json::append_i64(out, value);
  } else {
    json::append_u64(out, value);
  }
}

// The index in `fields` of the field called `name`.
template <Record R>
consteval std::size_t field_index(std::string_view name) {
  const auto names =
      std::apply([](const auto&... fields) { return std::array<std::string_view, sizeof...(fields)>{fields.name...}; },
                 RecordTraits<R>::fields);
  return static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
}

// The repr's K-th entry: ", label=value" (no separator before the first).
template <Record R, std::size_t K>
void append_repr_entry(std::string& out, const R& record) {
  using Traits = RecordTraits<R>;
  const auto& field = std::get<field_index<R>(Traits::repr.names[K])>(Traits::fields);
  if constexpr (K > 0) out += ", ";
  if constexpr (Traits::repr.labels) {
    out += field.name;
    out += '=';
  }
  append_repr_value(out, field.of(record));
}

// "Name(label=value, ...)" over the fields the traits show.
template <Record R>
std::string repr(const R& record) {
  using Traits = RecordTraits<R>;
  std::string out(Traits::name);
  out += '(';
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (append_repr_entry<R, K>(out, record), ...);
  }(std::make_index_sequence<Traits::repr.names.size()>{});
  out += ')';
  return out;
}

}  // namespace velmora::python

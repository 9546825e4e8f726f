#pragma once
// The records behind the module's value classes: immutable snapshots copied
// out of the engine at the time of a call. Each class's Python attributes
// read these fields; the texts derived from several fields (`Slide.text`,
// `Shape.text`, ...) and the repr texts are computed here.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::python {

using ByteString = std::vector<std::uint8_t>;
// Guide name to value, in ascending name order.
using Adjustments = std::vector<std::pair<std::string, double>>;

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

struct DeckRecord {
    std::int64_t width_emu = 0;
    std::int64_t height_emu = 0;
    std::vector<SlideRecord> slides;  // each with its position as index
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

// repr texts.
std::string repr(const TextRunRecord& r);
std::string repr(const ParagraphRecord& r);
std::string repr(const RectRecord& r);
std::string repr(const StrokeRecord& r);
std::string repr(const StoryRecord& r);
std::string repr(const DeckRecord& r);
std::string repr(const MediaRecord& r);
std::string repr(const PngRecord& r);
std::string repr(const ShapeRecord& r);
std::string repr(const SlideRecord& r);
std::string repr(const TransformEditRecord& r);
std::string repr(const FillEditRecord& r);
std::string repr(const DisplayListRecord& r);
std::string repr(const SlideEditRecord& r);
std::string repr(const ShapeEditRecord& r);
std::string repr(const StrokeEditRecord& r);
std::string repr(const CommentEditRecord& r);
std::string repr(const TextEditRecord& r);
std::string repr(const AdjustEditRecord& r);
std::string repr(const CommentRecord& r);

// The float layout of the adjustment map in `AdjustEdit`'s repr: a decimal
// point even on whole values (50000.0), exponent form at magnitudes of 1e16
// and above or below 1e-4 (1e16, 1.5e-5).
void append_debug_double(std::string& out, double value);

}  // namespace velmora::python

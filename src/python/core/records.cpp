#include "python/core/records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "json/number.hpp"
#include "json/quote.hpp"

namespace velmora::python {

namespace {

using json::append_quoted;

void append_joined_nonempty(std::string& out, bool& first, const std::string& text) {
    if (text.empty()) return;
    if (!first) out += '\n';
    out += text;
    first = false;
}

void append_int(std::string& out, std::int64_t value) { json::append_i64(out, value); }
void append_uint(std::string& out, std::uint64_t value) { json::append_u64(out, value); }

void append_optional_quoted(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        append_quoted(out, *text);
    } else {
        out += "None";
    }
}

void append_optional_uint(std::string& out, const std::optional<std::uint32_t>& value) {
    if (value) {
        append_uint(out, *value);
    } else {
        out += "None";
    }
}

// A single-precision value printed with its own shortest digits (a width of
// 0.1f prints 0.1, not the digits of its double widening).
void append_repr_float(std::string& out, float value) {
    if (!std::isfinite(value)) {
        json::append_repr_double(out, static_cast<double>(value));
        return;
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0.0;
    std::from_chars(buffer, written.ptr, widened);
    json::append_repr_double(out, widened);
}

}  // namespace

std::string paragraph_text(const ParagraphRecord& paragraph) {
    std::string out;
    for (const TextRunRecord& run : paragraph.runs) out += run.text;
    return out;
}

std::string story_text(const StoryRecord& story) {
    std::string out;
    for (std::size_t i = 0; i < story.paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        out += paragraph_text(story.paragraphs[i]);
    }
    return out;
}

std::string shape_text(const ShapeRecord& shape) {
    std::string out;
    bool first = true;
    for (const StoryRecord& story : shape.stories) append_joined_nonempty(out, first, story_text(story));
    for (const ShapeRecord& child : shape.children) append_joined_nonempty(out, first, shape_text(child));
    return out;
}

std::string slide_text(const SlideRecord& slide) {
    std::string out;
    bool first = true;
    for (const ShapeRecord& shape : slide.shapes) append_joined_nonempty(out, first, shape_text(shape));
    return out;
}

std::uint32_t text_edit_length(const TextEditRecord& edit) { return edit.end - edit.start; }

void append_debug_double(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    const json::ShortestDecimal d = json::shortest_decimal(value);
    if (std::signbit(value)) out += '-';
    const double magnitude = std::fabs(value);
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.length));
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits.substr(1));
        }
        out += 'e';
        out += std::to_string(d.exponent);
        return;
    }
    if (magnitude == 0.0) {
        out += "0.0";
    } else if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(digits);
    } else {
        const auto whole = static_cast<std::size_t>(d.exponent) + 1;
        if (digits.size() <= whole) {
            out.append(digits);
            out.append(whole - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits.substr(0, whole));
            out += '.';
            out.append(digits.substr(whole));
        }
    }
}

std::string repr(const TextRunRecord& r) {
    std::string out = "TextRun(";
    append_quoted(out, r.text);
    out += ')';
    return out;
}

std::string repr(const ParagraphRecord& r) {
    std::string out = "Paragraph(level=";
    append_uint(out, r.level);
    out += ", text=";
    append_quoted(out, paragraph_text(r));
    out += ')';
    return out;
}

std::string repr(const RectRecord& r) {
    std::string out = "Rect(x=";
    append_int(out, r.x);
    out += ", y=";
    append_int(out, r.y);
    out += ", width=";
    append_int(out, r.width);
    out += ", height=";
    append_int(out, r.height);
    out += ')';
    return out;
}

std::string repr(const StrokeRecord& r) {
    std::string out = "Stroke(color=";
    append_optional_quoted(out, r.color);
    out += ", width_pt=";
    if (r.width_pt) {
        json::append_repr_double(out, *r.width_pt);
    } else {
        out += "None";
    }
    out += ')';
    return out;
}

std::string repr(const StoryRecord& r) {
    std::string out = "Story(id=";
    append_quoted(out, r.id);
    out += ", length=";
    append_uint(out, r.length);
    out += ')';
    return out;
}

std::string repr(const DeckRecord& r) {
    std::string out = "Deck(width_emu=";
    append_int(out, r.width_emu);
    out += ", height_emu=";
    append_int(out, r.height_emu);
    out += ", slides=";
    append_uint(out, r.slides.size());
    out += ')';
    return out;
}

std::string repr(const MediaRecord& r) {
    std::string out = "Media(path=";
    append_quoted(out, r.path);
    out += ", content_type=";
    append_quoted(out, r.content_type);
    out += ", bytes=";
    append_uint(out, r.bytes.size());
    out += ')';
    return out;
}

std::string repr(const PngRecord& r) {
    std::string out = "Png(width=";
    append_uint(out, r.width);
    out += ", height=";
    append_uint(out, r.height);
    out += ", bytes=";
    append_uint(out, r.bytes.size());
    out += ')';
    return out;
}

std::string repr(const ShapeRecord& r) {
    std::string out = "Shape(id=";
    append_quoted(out, r.id);
    out += ", kind=";
    append_quoted(out, r.kind);
    out += ", name=";
    append_quoted(out, r.name);
    out += ')';
    return out;
}

std::string repr(const SlideRecord& r) {
    std::string out = "Slide(index=";
    append_uint(out, r.index);
    out += ", id=";
    append_quoted(out, r.id);
    out += ", shapes=";
    append_uint(out, r.shapes.size());
    out += ')';
    return out;
}

std::string repr(const TransformEditRecord& r) {
    std::string out = "TransformEdit(shape_id=";
    append_quoted(out, r.shape_id);
    out += ", after=";
    out += repr(r.after);
    out += ')';
    return out;
}

std::string repr(const FillEditRecord& r) {
    std::string out = "FillEdit(shape_id=";
    append_quoted(out, r.shape_id);
    out += ", before=";
    append_optional_quoted(out, r.before);
    out += ", after=";
    append_optional_quoted(out, r.after);
    out += ')';
    return out;
}

std::string repr(const DisplayListRecord& r) {
    std::string out = "DisplayList(width=";
    append_repr_float(out, r.width);
    out += ", height=";
    append_repr_float(out, r.height);
    out += ", primitives=";
    append_uint(out, r.item_count);
    out += ')';
    return out;
}

std::string repr(const SlideEditRecord& r) {
    std::string out = "SlideEdit(slide_id=";
    append_quoted(out, r.slide_id);
    out += ", from_index=";
    append_optional_uint(out, r.from_index);
    out += ", to_index=";
    append_optional_uint(out, r.to_index);
    out += ')';
    return out;
}

std::string repr(const ShapeEditRecord& r) {
    std::string out = "ShapeEdit(shape_id=";
    append_quoted(out, r.shape_id);
    out += ", index=";
    append_uint(out, r.index);
    out += ')';
    return out;
}

std::string repr(const StrokeEditRecord& r) {
    std::string out = "StrokeEdit(shape_id=";
    append_quoted(out, r.shape_id);
    out += ", before=";
    out += r.before ? repr(*r.before) : "None";
    out += ", after=";
    out += r.after ? repr(*r.after) : "None";
    out += ')';
    return out;
}

std::string repr(const CommentEditRecord& r) {
    std::string out = "CommentEdit(comment_id=";
    append_quoted(out, r.comment_id);
    out += ')';
    return out;
}

std::string repr(const TextEditRecord& r) {
    std::string out = "TextEdit(story_id=";
    append_quoted(out, r.story_id);
    out += ", start=";
    append_uint(out, r.start);
    out += ", end=";
    append_uint(out, r.end);
    out += ')';
    return out;
}

std::string repr(const AdjustEditRecord& r) {
    std::string out = "AdjustEdit(shape_id=";
    append_quoted(out, r.shape_id);
    out += ", after={";
    std::vector<const std::pair<std::string, double>*> entries;
    for (const auto& entry : r.after) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ", ";
        append_quoted(out, entries[i]->first);
        out += ": ";
        append_debug_double(out, entries[i]->second);
    }
    out += "})";
    return out;
}

std::string repr(const CommentRecord& r) {
    std::string out = "Comment(id=";
    append_quoted(out, r.id);
    out += ", author=";
    append_quoted(out, r.author);
    out += ", resolved=";
    out += r.resolved ? "true" : "false";
    out += ')';
    return out;
}

}  // namespace velmora::python

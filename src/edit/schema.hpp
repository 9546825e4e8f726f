#pragma once
// The deck's schema inside the collaborative document: the six root names,
// the origins, the schema version, the id templates and the caps every deck
// read applies. Peers share these names, so they never change.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::edit {

inline constexpr std::string_view kMetaRoot = "pptx:meta";
inline constexpr std::string_view kSlideOrderRoot = "pptx:slide-order";
inline constexpr std::string_view kSlidesRoot = "pptx:slides";
inline constexpr std::string_view kShapesRoot = "pptx:shapes";
inline constexpr std::string_view kStoriesRoot = "pptx:stories";
inline constexpr std::string_view kCommentsRoot = "pptx:comments";

inline constexpr std::string_view kOriginAgent = "pptx:agent";
inline constexpr std::string_view kOriginRemote = "pptx:remote";
inline constexpr std::string_view kOriginSystem = "pptx:system";
inline constexpr std::string_view kOriginHost = "pptx:host";
inline constexpr std::string_view kOriginHydrate = "pptx:hydrate";
inline constexpr std::string_view kOriginBootstrap = "pptx:bootstrap";

// The version this system writes; it opens 1.0, 2.0, 2.1 and 2.2.
inline constexpr double kSchemaVersion = 2.2;

// Integer members must be integral with a magnitude of at most 10^15.
inline constexpr double kMaxIntegerMagnitude = 1e15;

// Shape trees read at most this many levels deep, the top level counting.
inline constexpr std::size_t kMaxShapeDepth = 128;
// One deck read builds at most this many shape snapshots and story snapshots
// and copies at most this many bytes of story text: a peer that lists one
// child twice at every level, or one large story many times, would otherwise
// make a single read explode. The caps sit at the package loader's limits,
// which no opened deck exceeds.
inline constexpr std::uint64_t kMaxShapesPerRead = 100000;
inline constexpr std::uint64_t kMaxStoriesPerRead = 500000;
inline constexpr std::uint64_t kMaxStoryTextBytesPerRead = 134217728;

// Reply chains are followed for at most this many steps.
inline constexpr std::size_t kMaxCommentChain = 128;

// Ids of the records the bootstrap writes, each built in one buffer sized
// first (the bootstrap makes several for every shape and paragraph).
namespace id_detail {
inline std::size_t decimal_length(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}
inline void append_decimal(std::string& out, std::uint64_t n) {
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}
}  // namespace id_detail

inline std::string slide_id(std::size_t position, std::uint32_t slide_list_id) {
  std::string id;
  id.reserve(6 + id_detail::decimal_length(position) + 1 + id_detail::decimal_length(slide_list_id));
  id += "slide:";
  id_detail::append_decimal(id, position);
  id += ':';
  id_detail::append_decimal(id, slide_list_id);
  return id;
}
inline std::string source_shape_id(std::string_view slide, std::string_view index_path) {
  std::string id;
  id.reserve(slide.size() + 7 + index_path.size());
  id += slide;
  id += ":shape:";
  id += index_path;
  return id;
}
inline std::string shape_story_id(std::string_view shape) {
  std::string id;
  id.reserve(6 + shape.size() + 2);
  id += "story:";
  id += shape;
  id += ":0";
  return id;
}
inline std::string cell_story_id(std::string_view shape, std::size_t row, std::size_t column) {
  std::string id;
  id.reserve(6 + shape.size() + 7 + id_detail::decimal_length(row) + 1 + id_detail::decimal_length(column));
  id += "story:";
  id += shape;
  id += ":table:";
  id_detail::append_decimal(id, row);
  id += ':';
  id_detail::append_decimal(id, column);
  return id;
}
inline std::string source_paragraph_id(std::string_view story, std::size_t index) {
  std::string id;
  id.reserve(5 + story.size() + 1 + id_detail::decimal_length(index));
  id += "para:";
  id += story;
  id += ':';
  id_detail::append_decimal(id, index);
  return id;
}
inline std::string comment_id(std::size_t position, std::string_view own_id) {
  std::string id;
  id.reserve(8 + id_detail::decimal_length(position) + 1 + own_id.size());
  id += "comment:";
  id_detail::append_decimal(id, position);
  id += ':';
  id += own_id;
  return id;
}

}  // namespace velmora::edit

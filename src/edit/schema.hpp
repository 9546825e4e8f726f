#pragma once
// The deck's schema inside the collaborative document: the six root names,
// the origins, the schema version, the id templates and the caps every deck
// read applies. Peers share these names, so they never change.
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <iterator>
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
// A number's decimal digits, held without allocating.
struct Decimal {
  explicit Decimal(std::uint64_t n)
      : length(static_cast<std::size_t>(std::to_chars(std::begin(digits), std::end(digits), n).ptr - digits)) {}
  operator std::string_view() const { return {digits, length}; }
  char digits[20];
  std::size_t length;
};
inline std::string join(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string id;
  id.reserve(size);
  for (std::string_view piece : pieces) id += piece;
  return id;
}
}  // namespace id_detail

inline std::string slide_id(std::size_t position, std::uint32_t slide_list_id) {
  return id_detail::join({"slide:", id_detail::Decimal(position), ":", id_detail::Decimal(slide_list_id)});
}
inline std::string source_shape_id(std::string_view slide, std::string_view index_path) {
  return id_detail::join({slide, ":shape:", index_path});
}
inline std::string shape_story_id(std::string_view shape) { return id_detail::join({"story:", shape, ":0"}); }
inline std::string cell_story_id(std::string_view shape, std::size_t row, std::size_t column) {
  return id_detail::join({"story:", shape, ":table:", id_detail::Decimal(row), ":", id_detail::Decimal(column)});
}
inline std::string source_paragraph_id(std::string_view story, std::size_t index) {
  return id_detail::join({"para:", story, ":", id_detail::Decimal(index)});
}
inline std::string comment_id(std::size_t position, std::string_view own_id) {
  return id_detail::join({"comment:", id_detail::Decimal(position), ":", own_id});
}

}  // namespace velmora::edit

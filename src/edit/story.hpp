#pragma once
// Stories: the text of a shape or table cell as a shared text whose
// characters carry the run attributes and whose paragraphs each end in an
// embedded paragraph mark (a map with "_kind" "pilcrow", "paraId", "level",
// and "alignment" and "bulletJson" when set). Offsets and lengths count
// UTF-16 units; a mark counts one.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/text_paragraph.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::edit {

// A failure of the collaborative document while the deck writes.
DeckError engine_error(const crdt::Error& error);
// The engine's result as the deck's, its failure through engine_error.
template <class T>
DeckResult<T> deck_result(crdt::Result<T> r) {
  if (!r) return std::unexpected(engine_error(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// The story's text: StoryNotFound when the root is missing, the id absent or
// its value not a text.
DeckResult<crdt::SharedText> get_story_text(const crdt::BlockStore& store, const std::string& story_id);
// Every embedded map must be a pilcrow mark and a non-empty story must end in
// one: "story {} contains a non-pilcrow embed", "story {} has no final
// pilcrow".
DeckResult<void> check_story_marks(const crdt::SharedText& text, std::string_view story_id);
DeckError story_not_text_error(std::string_view story_id);
std::optional<std::string> get_mark_string(const crdt::SharedMap& mark, crdt::MapKey key);

// The run attributes of a style, in their fixed order ("bold", "italic",
// "fontSize", "color", "fontFamily", "underline", "spacing", "baseline",
// "caps"): each the member's value, or null where the member is unset.
using RunAttributes = std::array<std::pair<const char*, crdt::AnyValue>, 9>;
RunAttributes run_attributes(const TextStyle& style);

// Inserts the run's text at the index; afterwards its characters carry
// exactly the style's set attributes, whatever surrounded the insertion.
DeckResult<void> insert_formatted_run(crdt::SharedText& text, crdt::WriteTransaction& txn, std::uint32_t index,
                                      std::string_view run_text, const TextStyle& style);
// Appends one mark at the end of the story; formatting in force there does
// not extend over it.
DeckResult<crdt::SharedMap> insert_pilcrow_mark(crdt::SharedText& text, crdt::WriteTransaction& txn,
                                                std::string paragraph_id, const std::optional<std::string>& alignment,
                                                std::uint32_t level, std::optional<std::string> bullet_json);

// The theme a run's colour resolves against: a theme at hand, or a function
// that makes it, called the first time a colour reads it. Only a scheme colour
// without a value of its own reads the theme; the runs of many slides name
// none, and their theme is then never made.
class RunTheme {
 public:
  RunTheme(const pptx::model::Theme& theme) : theme_(&theme) {}
  explicit RunTheme(std::function<const pptx::model::Theme&()> make) : make_(std::move(make)) {}
  RunTheme(const RunTheme&) = delete;
  RunTheme& operator=(const RunTheme&) = delete;

  // The theme for the colour, or null for a colour that resolves the same
  // without one.
  const pptx::model::Theme* for_color(const pptx::model::ColorValue& color) const {
    if (color.rgb || !color.themeColor) return nullptr;
    if (!theme_) theme_ = &make_();
    return theme_;
  }

 private:
  std::function<const pptx::model::Theme&()> make_;
  mutable const pptx::model::Theme* theme_ = nullptr;
};

// The style a parsed run is stored with: its colour resolved through the
// slide's theme (which carries the colour map in force).
TextStyle style_from_run(const pptx::model::RunProperties& properties, const RunTheme& theme);

// Writes a parsed text body's paragraphs as a new story under the id,
// replacing any value stored there.
DeckResult<void> write_story_text(crdt::SharedMap& stories, crdt::WriteTransaction& txn, const std::string& story_id,
                                  const std::vector<pptx::model::TextParagraph>& paragraphs, const RunTheme& theme);
// The story of a new text box: at most one run, one mark.
DeckResult<crdt::SharedText> create_text_story(crdt::SharedMap& stories, crdt::WriteTransaction& txn,
                                               const std::string& story_id, const std::string& paragraph_id,
                                               std::string_view initial_text, const TextStyle& style);

DeckResult<StorySnapshot> read_story_snapshot(const crdt::SharedText& text, std::string_view story_id);
// The snapshot read_story_snapshot gives for a story write_story_text wrote
// from the same paragraphs.
StorySnapshot story_snapshot_from_paragraphs(const std::string& story_id,
                                             const std::vector<pptx::model::TextParagraph>& paragraphs,
                                             const pptx::model::Theme& theme);

}  // namespace velmora::edit

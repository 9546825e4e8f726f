#pragma once
// A presentation: one open deck with everything its operations keep between
// calls (the editing session, who is editing and from where, the faces text
// is laid out with, the glyph and picture caches, an agent's pending
// proposals), and every operation a host offers on it. Each operation
// returns its value or one typed `Error`; none throws.
//
// Threading: the object is used from one thread at a time, except that
// `render_slide`, `render_png` and the reads may run at once from several
// threads while no operation that changes the deck runs; `render_png` holds
// the caches' locks from before layout to the end of painting.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/deck_open.hpp"
#include "edit/proposals/store.hpp"
#include "presentation/error.hpp"
#include "presentation/parse_limits.hpp"
#include "presentation/types.hpp"
#include "raster/font/glyph_outline.hpp"
#include "raster/picture/cache.hpp"
#include "text/font_store.hpp"

namespace velmora::presentation {

// Client id of every deck opened without collaboration.
inline constexpr std::uint64_t standalone_client_id = edit::kStandaloneClientId;
// The largest collaboration update `apply_update` takes (64 MiB).
inline constexpr std::size_t max_collaboration_bytes = 67108864;
// The largest deck file `read_deck_file` reads: twice the container's cap on
// inflated bytes, so an endless or larger file stops there.
inline constexpr std::uint64_t max_deck_file_bytes = 1ULL << 30;

// A deck file's bytes, shared with the package that reads them in place.
using DeckBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Reads a whole deck file; File with the system's error, or Parse for a file
// past `max_deck_file_bytes`.
Result<DeckBytes> read_deck_file(const std::string& path);

// A slide with its place in the deck.
struct SlideAt {
  SlideSnapshot slide;
  std::size_t index = 0;
};

class Presentation {
 public:
  // Opens a deck over bytes the caller keeps, unchanged, for as long as the
  // presentation lives: they are read in place, not copied.
  static Result<std::unique_ptr<Presentation>> open_borrowed(std::span<const std::uint8_t> bytes,
                                                             const ParseLimits& limits);
  // The same for collaboration: the replica's client id, or a new random one
  // when none is given (System when the system has no randomness to give).
  static Result<std::unique_ptr<Presentation>> open_collaborative(std::span<const std::uint8_t> bytes,
                                                                  std::optional<std::uint64_t> client_id,
                                                                  const ParseLimits& limits);
  // Opens a deck over bytes it shares with the caller (a file read by
  // `read_deck_file`).
  static Result<std::unique_ptr<Presentation>> open_shared(DeckBytes bytes, const ParseLimits& limits);

  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;
  ~Presentation();

  // ---- who edits, and the deck's standing
  std::uint64_t client_id() const;
  bool is_collaborative() const { return collaborative_; }
  // Goes from false to true once the engine accepts a change; never back.
  bool is_edited() const { return edited_; }
  const std::string& author() const { return author_; }
  void set_author(std::string author) { author_ = std::move(author); }
  // "local", "agent", "remote" or "system".
  std::string_view origin() const;
  // Takes any letter case; InvalidValue for another name.
  Result<void> set_origin(std::string_view name);

  // ---- reads
  Result<std::vector<std::string>> slide_ids() const;
  Result<std::size_t> slide_count() const;
  // The deck, its slides shared with the reads the session keeps.
  Result<SharedDeckSnapshot> snapshot() const;
  // The index of the slide an argument names: WrongType, NotFound or
  // OutOfBounds otherwise.
  Result<std::size_t> slide_index(const SlideArgument& slide) const;
  // The slide an argument names.
  Result<SlideAt> slide(const SlideArgument& slide) const;
  // The slide id an edit targets: an id is taken as given (the edit refuses
  // an unknown one), an index is resolved.
  Result<std::string> slide_for_edit(const SlideArgument& slide) const;
  Result<StorySnapshot> story(const std::string& story_id) const;
  const std::vector<MediaPart>& media() const;
  // Layout part paths, as `insert_slide` takes them.
  std::vector<std::string> layouts() const;
  Result<CommentFlavor> comment_flavor() const;
  Result<std::vector<CommentSnapshot>> comments() const;
  std::string version() const;
  bool can_undo() const;
  bool can_redo() const;

  // ---- direct edits, made with the presentation's origin
  Result<SlideEdit> insert_slide(std::uint32_t index, const std::optional<std::string>& layout);
  Result<SlideEdit> delete_slide(const std::string& slide_id);
  Result<SlideEdit> move_slide(const std::string& slide_id, std::uint32_t index);
  Result<ShapeEdit> add_text_box(const std::string& slide_id, const Rect& rect, const std::string& text,
                                 const std::optional<std::string>& name, const TextStyle& style);
  Result<ShapeEdit> add_shape(const std::string& slide_id, const std::string& geometry, const Rect& rect,
                              const std::optional<std::string>& fill, const std::optional<std::string>& name);
  Result<FillEdit> set_shape_fill(const std::string& slide_id, const std::string& shape_id,
                                  const std::optional<std::string>& color);
  Result<StrokeEdit> set_shape_stroke(const std::string& slide_id, const std::string& shape_id,
                                      const std::optional<std::string>& color, std::optional<double> width_pt);
  Result<AdjustEdit> set_shape_adjust(const std::string& slide_id, const std::string& shape_id,
                                      const AdjustValueMap& adjustments);
  Result<ShapeEdit> remove_shape(const std::string& slide_id, const std::string& shape_id);
  Result<TransformEdit> move_shape(const std::string& slide_id, const std::string& shape_id, std::int64_t x,
                                   std::int64_t y);
  Result<TransformEdit> resize_shape(const std::string& slide_id, const std::string& shape_id, std::int64_t width,
                                     std::int64_t height);
  Result<TransformEdit> set_shape_rect(const std::string& slide_id, const std::string& shape_id, const Rect& rect);
  Result<TextEdit> insert_text(const std::string& story_id, std::uint32_t index, const std::string& text,
                               const TextStyle& style);
  Result<TextEdit> delete_text(const std::string& story_id, std::uint32_t start, std::uint32_t end);
  // Sets the style's given fields over the range; the others stay.
  Result<TextEdit> format_text(const std::string& story_id, std::uint32_t start, std::uint32_t end,
                               const TextStyle& style);
  Result<TextEdit> insert_paragraph_break(const std::string& story_id, std::uint32_t index);
  Result<CommentEdit> add_comment(const std::string& slide_id, const std::string& text, const CommentAuthorship& by,
                                  std::int64_t x, std::int64_t y);
  Result<CommentEdit> reply_to_comment(const std::string& comment_id, const std::string& text,
                                       const CommentAuthorship& by);
  Result<CommentEdit> set_comment_status(const std::string& comment_id, bool resolved);
  Result<CommentEdit> remove_comment(const std::string& comment_id);
  // "legacy" or "modern" (InvalidValue otherwise); the flavor then in force.
  Result<CommentFlavor> set_comment_flavor(std::string_view flavor);

  // ---- undo
  Result<bool> undo();
  Result<bool> redo();
  void add_undo_barrier();

  // ---- collaboration: NotCollaborative unless opened for it
  Result<std::vector<std::uint8_t>> state_vector() const;
  Result<std::vector<std::uint8_t>> state_as_update() const;
  Result<std::vector<std::uint8_t>> diff(std::span<const std::uint8_t> state_vector) const;
  // InvalidUpdate past `max_collaboration_bytes`. The deck shares its slide
  // reads with the session's check, so it copies no slide.
  Result<SharedDeckSnapshot> apply_update(std::span<const std::uint8_t> update);

  // ---- saving
  Result<std::vector<std::uint8_t>> save() const;
  // Writes the saved deck beside the file and renames it over it.
  Result<void> save_to_path(const std::string& path) const;

  // ---- JSON requests, each answered as JSON text
  Result<std::string> validate_edits_json(std::string_view request);
  Result<std::string> apply_edits_json(std::string_view request);
  Result<std::string> read_content_json(std::string_view request);
  Result<std::string> find_text_json(std::string_view request);
  Result<std::string> export_structured_json(std::string_view options);
  Result<std::string> export_markdown_json(std::string_view options);

  // ---- proposals: an agent's edits kept pending beside the deck
  Result<std::string> propose_json(std::string_view request);
  Result<std::string> proposals_json();
  Result<std::string> preview_proposal_json(const std::string& id);
  // Whether the deck changed.
  Result<bool> accept_proposal(const std::string& id, bool force);
  // Whether there was such a proposal.
  bool reject_proposal(const std::string& id);
  // The slide (resolved against the live deck) as the proposal would leave
  // it; the deck and the store stay as they were.
  Result<DisplayList> render_proposal(const std::string& id, const SlideArgument& slide);

  // ---- fonts and rendering
  Result<void> register_font(const std::string& family, std::span<const std::uint8_t> data, bool bold, bool italic);
  Result<DisplayList> render_slide(const SlideArgument& slide);
  // `background` is "slide", "transparent" or a colour beginning with "#";
  // `scale` a finite number above 0. The canvas is refused past 16,384
  // pixels a side or 16,777,216 in all.
  Result<RenderedPng> render_png(const SlideArgument& slide, double scale, const std::string& background);

  // The session and fonts, for engine work outside these operations
  // (benchmarks, tests).
  edit::DeckSession& session() { return *session_; }
  text::FontStore& fonts();

 private:
  explicit Presentation(edit::SessionPtr session, bool collaborative);
  static Result<std::unique_ptr<Presentation>> wrap(std::expected<edit::SessionPtr, edit::OpenFailure> session,
                                                    bool collaborative);
  // Marks the deck edited when the result is a value.
  template <class T>
  Result<T> edited(edit::DeckResult<T> result);
  Result<void> require_collaborative() const;

  edit::SessionPtr session_;
  std::string author_ = "python";
  EditOrigin origin_ = EditOrigin::local;
  bool collaborative_ = false;
  bool edited_ = false;
  // Made by the first call that needs it: a store starts a font library of
  // its own, which most presentations never use.
  std::unique_ptr<text::FontStore> fonts_;
  std::once_flag fonts_made_;
  // A render holds both locks from before layout to the end of painting, so
  // no two renders share a cache at once.
  raster::GlyphOutlineCache glyphs_;
  raster::PictureCache pictures_;
  std::mutex glyph_lock_;
  std::mutex picture_lock_;
  edit::proposals::ProposalStore proposals_;
};

// Structured and Markdown export straight from PPTX bytes, and Markdown from
// structured content JSON; each answered as JSON text. Options or content
// that cannot be read are InvalidValue.
Result<std::string> export_package_structured_json(std::span<const std::uint8_t> bytes, std::string_view options);
Result<std::string> export_package_markdown_json(std::span<const std::uint8_t> bytes, std::string_view options);
Result<std::string> render_markdown_json(std::string_view content, std::string_view options);

}  // namespace velmora::presentation

// Opening, reads, direct edits, undo, collaboration and saving of a
// presentation.
#include "presentation/presentation.hpp"

#include <sys/random.h>

#include <cerrno>

#include "edit/collaboration.hpp"
#include "edit/comments.hpp"
#include "edit/deck_open.hpp"
#include "edit/paragraph_edits.hpp"
#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/save.hpp"
#include "edit/story.hpp"
#include "json/quote.hpp"

namespace velmora::presentation {

namespace {

constexpr std::string_view not_collaborative_message =
    "this presentation was not opened with open_collaborative, so it has no unique client ID; exchanging updates "
    "between standalone decks would silently diverge";

constexpr std::string_view origin_names[] = {"local", "agent", "remote", "system"};

Error open_error(edit::OpenFailure failure) {
  if (auto* package = std::get_if<pptx::PackageError>(&failure)) return error_of(*package);
  return error_of(std::get<edit::DeckError>(failure));
}

template <class T, class E>
Result<T> deck_result(std::expected<T, E> result) {
  if (!result) return std::unexpected(error_of(result.error()));
  return std::move(*result);
}

Result<std::uint64_t> random_client_id() {
  std::uint64_t word = 0;
  ssize_t n = 0;
  do {
    n = ::getrandom(&word, sizeof word, 0);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof word)) return edit::client_id_from_random(word);
  const std::string reason = n < 0 ? os_error_message(errno) : "unexpected situation";
  return std::unexpected(Error{ErrorKind::System, "could not generate a collaboration client ID: " + reason});
}

}  // namespace

Result<DeckBytes> read_deck_file(const std::string& path) {
  auto bytes = read_whole_file(path, max_deck_file_bytes);
  if (!bytes && bytes.error().too_large) {
    return std::unexpected(Error{ErrorKind::Parse, "could not read " + path + ": the file exceeds the " +
                                                       std::to_string(max_deck_file_bytes) + "-byte read limit"});
  }
  if (!bytes) return std::unexpected(file_error(std::move(bytes.error().error), path));
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

// ---- opening ----------------------------------------------------------------

Presentation::Presentation(edit::SessionPtr session, bool collaborative)
    : session_(std::move(session)), collaborative_(collaborative) {}

Presentation::~Presentation() = default;

Result<std::unique_ptr<Presentation>> Presentation::wrap(std::expected<edit::SessionPtr, edit::OpenFailure> session,
                                                         bool collaborative) {
  if (!session) return std::unexpected(open_error(std::move(session.error())));
  return std::unique_ptr<Presentation>(new Presentation(std::move(*session), collaborative));
}

Result<std::unique_ptr<Presentation>> Presentation::open_borrowed(std::span<const std::uint8_t> bytes,
                                                                  const ParseLimits& limits) {
  return wrap(edit::open_deck_from_borrowed_bytes(bytes, limits, standalone_client_id), false);
}

Result<std::unique_ptr<Presentation>> Presentation::open_collaborative(std::span<const std::uint8_t> bytes,
                                                                       std::optional<std::uint64_t> client_id,
                                                                       const ParseLimits& limits) {
  if (!client_id) {
    auto generated = random_client_id();
    if (!generated) return std::unexpected(std::move(generated.error()));
    client_id = *generated;
  }
  return wrap(edit::open_deck_from_borrowed_bytes(bytes, limits, *client_id), true);
}

Result<std::unique_ptr<Presentation>> Presentation::open_shared(DeckBytes bytes, const ParseLimits& limits) {
  return wrap(edit::open_deck_from_shared_bytes(std::move(bytes), limits, standalone_client_id), false);
}

// ---- standing -----------------------------------------------------------------

std::uint64_t Presentation::client_id() const { return session_->clientId; }

std::string_view Presentation::origin() const { return origin_names[static_cast<std::size_t>(origin_)]; }

Result<void> Presentation::set_origin(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (std::size_t i = 0; i < std::size(origin_names); ++i) {
    if (origin_names[i] == lower) {
      origin_ = static_cast<EditOrigin>(i);
      return {};
    }
  }
  std::string message = "origin must be local, agent, remote, or system, not ";
  json::append_quoted(message, lower);
  return std::unexpected(Error{ErrorKind::InvalidValue, std::move(message)});
}

// ---- reads --------------------------------------------------------------------

Result<std::vector<std::string>> Presentation::slide_ids() const {
  return deck_result(edit::read_slide_list(*session_));
}

Result<std::size_t> Presentation::slide_count() const {
  auto ids = slide_ids();
  if (!ids) return std::unexpected(std::move(ids.error()));
  return ids->size();
}

Result<SharedDeckSnapshot> Presentation::snapshot() const {
  return deck_result(edit::read_session_deck_shared(*session_));
}

Result<std::size_t> Presentation::slide_index(const SlideArgument& slide) const {
  auto index = edit::resolve_slide_argument(*session_, slide);
  if (index) return *index;
  using Kind = edit::SlideArgumentError::Kind;
  switch (index.error().kind) {
    case Kind::type:
      return std::unexpected(Error{ErrorKind::WrongType, std::move(index.error().message)});
    case Kind::key:
      return std::unexpected(Error{ErrorKind::NotFound, std::move(index.error().message)});
    case Kind::index:
      return std::unexpected(Error{ErrorKind::OutOfBounds, std::move(index.error().message)});
    case Kind::deck:
      break;
  }
  return std::unexpected(error_of(index.error().deck));
}

Result<SlideAt> Presentation::slide(const SlideArgument& slide) const {
  auto index = slide_index(slide);
  if (!index) return std::unexpected(std::move(index.error()));
  auto read = deck_result(edit::read_session_slide(*session_, *index));
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) {
    return std::unexpected(Error{ErrorKind::OutOfBounds, "slide index " + std::to_string(*index) + " out of range"});
  }
  return SlideAt{std::move(**read), *index};
}

Result<std::string> Presentation::slide_for_edit(const SlideArgument& slide) const {
  if (slide.kind == SlideArgument::Kind::id) return slide.id;
  auto index = slide_index(slide);
  if (!index) return std::unexpected(std::move(index.error()));
  auto ids = slide_ids();
  if (!ids) return std::unexpected(std::move(ids.error()));
  return std::move((*ids)[*index]);
}

Result<StorySnapshot> Presentation::story(const std::string& story_id) const {
  return deck_result(edit::read_story_by_id(*session_, story_id));
}

const std::vector<MediaPart>& Presentation::media() const { return session_->package->media; }

std::vector<std::string> Presentation::layouts() const {
  std::vector<std::string> paths;
  for (const auto& layout : session_->package->layouts) paths.push_back(layout.partPath);
  return paths;
}

Result<CommentFlavor> Presentation::comment_flavor() const {
  auto txn = session_->document.transact();
  if (!txn) return std::unexpected(error_of(edit::engine_error(txn.error())));
  return deck_result(edit::read_comment_flavor(txn->store()));
}

Result<std::vector<CommentSnapshot>> Presentation::comments() const {
  auto txn = session_->document.transact();
  if (!txn) return std::unexpected(error_of(edit::engine_error(txn.error())));
  return deck_result(edit::list_comments(txn->store()));
}

std::string Presentation::version() const { return edit::version_token(*session_); }

bool Presentation::can_undo() const { return !session_->undo->undo_stack().empty(); }

bool Presentation::can_redo() const { return !session_->undo->redo_stack().empty(); }

// ---- direct edits ---------------------------------------------------------------

template <class T>
Result<T> Presentation::edited(edit::DeckResult<T> result) {
  if (!result) return std::unexpected(error_of(result.error()));
  edited_ = true;
  return std::move(*result);
}

Result<SlideEdit> Presentation::insert_slide(std::uint32_t index, const std::optional<std::string>& layout) {
  return edited(edit::edit_insert_slide(*session_, origin_, index, layout));
}

Result<SlideEdit> Presentation::delete_slide(const std::string& slide_id) {
  return edited(edit::edit_delete_slide(*session_, origin_, slide_id));
}

Result<SlideEdit> Presentation::move_slide(const std::string& slide_id, std::uint32_t index) {
  return edited(edit::edit_move_slide(*session_, origin_, slide_id, index));
}

Result<ShapeEdit> Presentation::add_text_box(const std::string& slide_id, const Rect& rect, const std::string& text,
                                             const std::optional<std::string>& name, const TextStyle& style) {
  return edited(edit::edit_add_text_box(*session_, origin_, slide_id, rect, text, name, style));
}

Result<ShapeEdit> Presentation::add_shape(const std::string& slide_id, const std::string& geometry, const Rect& rect,
                                          const std::optional<std::string>& fill,
                                          const std::optional<std::string>& name) {
  return edited(edit::edit_add_shape(*session_, origin_, slide_id, geometry, rect, fill, name));
}

Result<FillEdit> Presentation::set_shape_fill(const std::string& slide_id, const std::string& shape_id,
                                              const std::optional<std::string>& color) {
  return edited(edit::edit_set_shape_fill(*session_, origin_, slide_id, shape_id, color));
}

Result<StrokeEdit> Presentation::set_shape_stroke(const std::string& slide_id, const std::string& shape_id,
                                                  const std::optional<std::string>& color,
                                                  std::optional<double> width_pt) {
  return edited(
      edit::edit_set_shape_stroke(*session_, origin_, slide_id, shape_id, edit::StrokeArguments{color, width_pt}));
}

Result<AdjustEdit> Presentation::set_shape_adjust(const std::string& slide_id, const std::string& shape_id,
                                                  const AdjustValueMap& adjustments) {
  return edited(edit::edit_set_shape_adjust(*session_, origin_, slide_id, shape_id, adjustments));
}

Result<ShapeEdit> Presentation::remove_shape(const std::string& slide_id, const std::string& shape_id) {
  return edited(edit::edit_remove_shape(*session_, origin_, slide_id, shape_id));
}

Result<TransformEdit> Presentation::move_shape(const std::string& slide_id, const std::string& shape_id, std::int64_t x,
                                               std::int64_t y) {
  return edited(edit::edit_move_shape(*session_, origin_, slide_id, shape_id, x, y));
}

Result<TransformEdit> Presentation::resize_shape(const std::string& slide_id, const std::string& shape_id,
                                                 std::int64_t width, std::int64_t height) {
  return edited(edit::edit_resize_shape(*session_, origin_, slide_id, shape_id, width, height));
}

Result<TransformEdit> Presentation::set_shape_rect(const std::string& slide_id, const std::string& shape_id,
                                                   const Rect& rect) {
  return edited(edit::edit_set_shape_rect(*session_, origin_, slide_id, shape_id, rect));
}

Result<TextEdit> Presentation::insert_text(const std::string& story_id, std::uint32_t index, const std::string& text,
                                           const TextStyle& style) {
  return edited(edit::edit_insert_text(*session_, origin_, story_id, index, text, style));
}

Result<TextEdit> Presentation::delete_text(const std::string& story_id, std::uint32_t start, std::uint32_t end) {
  return edited(edit::edit_delete_text(*session_, origin_, story_id, start, end));
}

Result<TextEdit> Presentation::format_text(const std::string& story_id, std::uint32_t start, std::uint32_t end,
                                           const TextStyle& style) {
  return edited(edit::edit_format_text(*session_, origin_, story_id, start, end, edit::TextStylePatch{style}));
}

Result<TextEdit> Presentation::insert_paragraph_break(const std::string& story_id, std::uint32_t index) {
  return edited(edit::edit_insert_paragraph_break(*session_, origin_, story_id, index));
}

Result<CommentEdit> Presentation::add_comment(const std::string& slide_id, const std::string& text,
                                              const CommentAuthorship& by, std::int64_t x, std::int64_t y) {
  return edited(edit::edit_add_comment(*session_, origin_, slide_id, text, by, x, y));
}

Result<CommentEdit> Presentation::reply_to_comment(const std::string& comment_id, const std::string& text,
                                                   const CommentAuthorship& by) {
  return edited(edit::edit_reply_to_comment(*session_, origin_, comment_id, text, by));
}

Result<CommentEdit> Presentation::set_comment_status(const std::string& comment_id, bool resolved) {
  return edited(edit::edit_set_comment_status(*session_, origin_, comment_id, resolved));
}

Result<CommentEdit> Presentation::remove_comment(const std::string& comment_id) {
  return edited(edit::edit_remove_comment(*session_, origin_, comment_id));
}

Result<CommentFlavor> Presentation::set_comment_flavor(std::string_view flavor) {
  if (flavor != "legacy" && flavor != "modern") {
    std::string message = "unknown comment flavor ";
    json::append_quoted(message, flavor);
    message += "; expected \"legacy\" or \"modern\"";
    return std::unexpected(Error{ErrorKind::InvalidValue, std::move(message)});
  }
  const auto wanted = flavor == "modern" ? CommentFlavor::modern : CommentFlavor::legacy;
  return edited(edit::edit_set_comment_flavor(*session_, origin_, wanted));
}

// ---- undo -----------------------------------------------------------------------

Result<bool> Presentation::undo() {
  auto undone = deck_result(edit::undo_step(*session_));
  if (undone && *undone) edited_ = true;
  return undone;
}

Result<bool> Presentation::redo() {
  auto redone = deck_result(edit::redo_step(*session_));
  if (redone && *redone) edited_ = true;
  return redone;
}

void Presentation::add_undo_barrier() { edit::undo_barrier(*session_); }

// ---- collaboration ----------------------------------------------------------------

Result<void> Presentation::require_collaborative() const {
  if (collaborative_) return {};
  return std::unexpected(Error{ErrorKind::NotCollaborative, std::string(not_collaborative_message)});
}

Result<std::vector<std::uint8_t>> Presentation::state_vector() const {
  if (auto allowed = require_collaborative(); !allowed) return std::unexpected(std::move(allowed.error()));
  return edit::encode_session_state_vector(*session_);
}

Result<std::vector<std::uint8_t>> Presentation::state_as_update() const {
  if (auto allowed = require_collaborative(); !allowed) return std::unexpected(std::move(allowed.error()));
  const auto update = edit::cached_state_update(*session_);
  if (!update) {
    return std::unexpected(error_of(edit::DeckError::with_text(edit::DeckErrorKind::InvalidDeckState,
                                                               "the document is held by a write transaction")));
  }
  return *update;
}

Result<std::vector<std::uint8_t>> Presentation::diff(std::span<const std::uint8_t> state_vector) const {
  if (auto allowed = require_collaborative(); !allowed) return std::unexpected(std::move(allowed.error()));
  return deck_result(edit::diff_for_peer(*session_, state_vector));
}

Result<SharedDeckSnapshot> Presentation::apply_update(std::span<const std::uint8_t> update) {
  if (auto allowed = require_collaborative(); !allowed) return std::unexpected(std::move(allowed.error()));
  if (update.size() > max_collaboration_bytes) {
    return std::unexpected(Error{ErrorKind::InvalidUpdate,
                                 "collaboration payload is " + std::to_string(update.size()) + " bytes, exceeds the " +
                                     std::to_string(max_collaboration_bytes) + "-byte limit"});
  }
  return edited(edit::apply_peer_update(*session_, update));
}

// ---- saving -------------------------------------------------------------------------

Result<std::vector<std::uint8_t>> Presentation::save() const { return deck_result(edit::save_deck_to_pptx(*session_)); }

Result<void> Presentation::save_to_path(const std::string& path) const {
  auto bytes = save();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto written = replace_whole_file(path, bytes->data(), bytes->size());
  if (!written) return std::unexpected(file_error(std::move(written.error()), path));
  return {};
}

}  // namespace velmora::presentation

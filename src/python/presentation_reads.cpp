// Opening, reading, saving, collaboration and undo of `Presentation`.
#include <sys/random.h>

#include <cerrno>
#include <span>

#include "edit/collaboration.hpp"
#include "edit/comments.hpp"
#include "edit/deck_open.hpp"
#include "edit/reader.hpp"
#include "edit/save.hpp"
#include "edit/story.hpp"
#include "json/quote.hpp"
#include "python/core/parse_limits.hpp"
#include "python/core/snapshot_records.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

// Twice the container's cap on inflated bytes: an endless or larger file
// stops here instead of exhausting memory.
constexpr std::uint64_t kMaxPathBytes = 1ULL << 30;
constexpr std::size_t kMaxCollaborationBytes = 67108864;

constexpr std::string_view not_collaborative =
    "this presentation was not opened with open_collaborative, so it has no unique client ID; exchanging updates "
    "between standalone decks would silently diverge";

bool check_limits_type(PyObject* limits) {
  if (limits == nullptr || limits == Py_None || PyDict_Check(limits)) return true;
  refuse_argument(limits, "dict", "limits");
  return false;
}

std::optional<pptx::ParseLimits> parse_limits_from_dict(PyObject* limits) {
  pptx::ParseLimits out;
  if (limits == nullptr || limits == Py_None) return out;
  const bool read = for_each_dict_item(limits, [&](PyObject* key, PyObject* value) {
    if (!PyUnicode_Check(key)) {
      PyErr_SetString(PyExc_TypeError, "parse limit names must be strings");
      return false;
    }
    PyRef index(PyNumber_Index(value));
    if (!index) return false;
    const unsigned long long number = PyLong_AsUnsignedLongLong(index.get());
    if (number == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    Py_ssize_t size = 0;
    const char* name = PyUnicode_AsUTF8AndSize(key, &size);
    if (name == nullptr) return false;
    const std::string_view text(name, static_cast<std::size_t>(size));
    std::uint64_t* field = parse_limit_field(out, text);
    if (field == nullptr) {
      raise_exception(ExceptionClass::ValueError, unknown_parse_limit_message(text));
      return false;
    }
    *field = number;
    return true;
  });
  if (!read) return std::nullopt;
  return out;
}

PyObject* raise_open_failure(edit::OpenFailure failure) {
  if (auto* package = std::get_if<pptx::PackageError>(&failure)) {
    return engine_error_to_pyerr(PackageFailure{package->display()});
  }
  return engine_error_to_pyerr(std::get<edit::DeckError>(std::move(failure)));
}

// Wraps an opened session; `source_bytes` is the bytes object it reads in
// place, if any.
PyObject* wrap_session(std::expected<edit::SessionPtr, edit::OpenFailure> session, PyRef source_bytes,
                       bool collaborative) {
  if (!session) return raise_open_failure(std::move(session.error()));
  auto state = std::make_unique<PresentationState>();
  state->source_bytes = std::move(source_bytes);
  state->session = std::move(*session);
  state->collaborative = collaborative;
  return create_presentation_object(std::move(state));
}

// The `bytes` source is immutable, so the session reads it in place, and
// the object holds it for as long as the session lives.
PyObject* open_presentation(PyObject* data, PyObject* limits, bool collaborative, std::uint64_t client_id) {
  auto parsed = parse_limits_from_dict(limits);
  if (!parsed) return nullptr;
  std::expected<edit::SessionPtr, edit::OpenFailure> session;
  {
    ReleasedLock unlocked;
    session = edit::open_deck_from_borrowed_bytes(bytes_of(data), *parsed, client_id);
  }
  return wrap_session(std::move(session), PyRef::borrowed(data), collaborative);
}

std::optional<std::uint64_t> generated_client_id() {
  std::uint64_t word = 0;
  ssize_t n = 0;
  do {
    n = ::getrandom(&word, sizeof word, 0);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof word)) return edit::client_id_from_random(word);
  const std::string reason = n < 0 ? os_error_message(errno) : "unexpected situation";
  PyErr_SetString(PyExc_RuntimeError, ("could not generate a collaboration client ID: " + reason).c_str());
  return std::nullopt;
}

bool require_collaborative(PresentationObject& self) {
  if (self.state->collaborative) return true;
  raise_exception(ExceptionClass::NotCollaborativeError, not_collaborative);
  return false;
}

PyObject* bytes_object(const std::vector<std::uint8_t>& bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* py_bool(bool value) { return PyBool_FromLong(value ? 1 : 0); }

std::expected<std::vector<std::uint8_t>, edit::SaveError> save_unlocked(const edit::DeckSession& session) {
  ReleasedLock unlocked;
  return edit::save_deck_to_pptx(session);
}

PyObject* slide_object(const pptx::view::SlideSnapshot& slide, std::size_t index) {
  return create_slide_object(slide_record(slide, index));
}

PyObject* slide_at(PresentationObject& self, PyObject* argument) {
  const auto index = resolve_slide_index(self, argument);
  if (!index) return nullptr;
  auto deck = edit::read_deck_snapshot(session_of(self).document, *session_of(self).package);
  if (!deck) return engine_error_to_pyerr(std::move(deck.error()));
  if (*index >= deck->slides.size()) {
    raise_exception(ExceptionClass::IndexError, "slide index " + std::to_string(*index) + " out of range");
    return nullptr;
  }
  return slide_object(deck->slides[*index], *index);
}

// ---- attributes -----------------------------------------------------------

using Reader = PyObject* (*)(PresentationObject&);

template <Reader read>
PyObject* get_attribute(PyObject* self, void*) {
  return read_call(self, read);
}

PyObject* read_client_id(PresentationObject& self) { return PyLong_FromUnsignedLongLong(session_of(self).clientId); }
PyObject* read_is_collaborative(PresentationObject& self) { return py_bool(self.state->collaborative); }
PyObject* read_is_edited(PresentationObject& self) { return py_bool(self.state->edited); }
PyObject* read_author(PresentationObject& self) { return new_str(self.state->author); }

constexpr std::string_view origin_names[] = {"local", "agent", "remote", "system"};

PyObject* read_origin(PresentationObject& self) {
  return new_str(origin_names[static_cast<std::size_t>(self.state->origin)]);
}

PyObject* read_slide_ids(PresentationObject& self) {
  auto ids = edit::read_slide_list(session_of(self));
  if (!ids) return engine_error_to_pyerr(std::move(ids.error()));
  return string_list_into_pylist(*ids);
}

PyObject* read_slide_count(PresentationObject& self) {
  auto ids = edit::read_slide_list(session_of(self));
  if (!ids) return engine_error_to_pyerr(std::move(ids.error()));
  return PyLong_FromSize_t(ids->size());
}

template <std::int64_t edit::DeckSnapshot::* member>
PyObject* read_size(PresentationObject& self) {
  auto deck = edit::read_deck_snapshot(session_of(self).document, *session_of(self).package);
  if (!deck) return engine_error_to_pyerr(std::move(deck.error()));
  return PyLong_FromLongLong((*deck).*member);
}

PyObject* read_layouts(PresentationObject& self) {
  std::vector<std::string> paths;
  for (const auto& layout : session_of(self).package->layouts) paths.push_back(layout.partPath);
  return string_list_into_pylist(paths);
}

PyObject* read_comment_flavor_str(PresentationObject& self) {
  auto txn = session_of(self).document.transact();
  if (!txn) return engine_error_to_pyerr(edit::engine_error(txn.error()));
  auto flavor = edit::read_comment_flavor(txn->store());
  if (!flavor) return engine_error_to_pyerr(std::move(flavor.error()));
  return new_str(*flavor == pptx::model::CommentFlavor::modern ? "modern" : "legacy");
}

PyObject* read_can_undo(PresentationObject& self) { return py_bool(!session_of(self).undo->undo_stack().empty()); }
PyObject* read_can_redo(PresentationObject& self) { return py_bool(!session_of(self).undo->redo_stack().empty()); }

// Setters: the value is converted first, then the thread check and the
// exclusive borrow.
template <class Store>
int set_attribute(PyObject* self, PyObject* value, std::string_view name, Store store) {
  PyObject* done = guarded_call([&]() -> PyObject* {
    if (value == nullptr) {
      PyErr_SetString(PyExc_AttributeError, "property has no deleter");
      return nullptr;
    }
    auto text = convert_str(value, name);
    if (!text) return nullptr;
    if (!ensure_presentation_thread(self)) return nullptr;
    PresentationBorrow borrow(self, BorrowKind::Exclusive);
    if (!borrow.ok()) return nullptr;
    if (!store(*reinterpret_cast<PresentationObject*>(self)->state, std::move(*text))) return nullptr;
    Py_RETURN_NONE;
  });
  if (done == nullptr) return -1;
  Py_DECREF(done);
  return 0;
}

int set_author(PyObject* self, PyObject* value, void*) {
  return set_attribute(self, value, "author", [](PresentationState& state, std::string text) {
    state.author = std::move(text);
    return true;
  });
}

int set_origin(PyObject* self, PyObject* value, void*) {
  return set_attribute(self, value, "origin", [](PresentationState& state, std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (std::size_t i = 0; i < std::size(origin_names); ++i) {
      if (origin_names[i] == text) {
        state.origin = static_cast<edit::EditOrigin>(i);
        return true;
      }
    }
    std::string message = "origin must be local, agent, remote, or system, not ";
    json::append_quoted(message, text);
    raise_exception(ExceptionClass::ValueError, message);
    return false;
  });
}

PyGetSetDef getset_table[] = {
    {"client_id", get_attribute<read_client_id>, nullptr, nullptr, nullptr},
    {"is_collaborative", get_attribute<read_is_collaborative>, nullptr,
     "Whether this deck was opened with `open_collaborative`. Only then does\n"
     "it carry a client ID peers can converge against.",
     nullptr},
    {"is_edited", get_attribute<read_is_edited>, nullptr,
     "Whether the engine has accepted an edit since the deck was opened.", nullptr},
    {"author", get_attribute<read_author>, set_author, nullptr, nullptr},
    {"origin", get_attribute<read_origin>, set_origin,
     "One of local, agent, remote, or system. Only local edits enter the\n"
     "local undo stack.",
     nullptr},
    {"slide_count", get_attribute<read_slide_count>, nullptr, nullptr, nullptr},
    {"slide_ids", get_attribute<read_slide_ids>, nullptr, nullptr, nullptr},
    {"width_emu", get_attribute<read_size<&edit::DeckSnapshot::widthEmu>>, nullptr, nullptr, nullptr},
    {"height_emu", get_attribute<read_size<&edit::DeckSnapshot::heightEmu>>, nullptr, nullptr, nullptr},
    {"layouts", get_attribute<read_layouts>, nullptr, "Layout part paths, as `insert_slide` expects them.", nullptr},
    {"comment_flavor", get_attribute<read_comment_flavor_str>, nullptr, nullptr, nullptr},
    {"can_undo", get_attribute<read_can_undo>, nullptr, nullptr, nullptr},
    {"can_redo", get_attribute<read_can_redo>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

PyGetSetDef* presentation_getset_table() { return getset_table; }

Py_ssize_t presentation_len(PyObject* self) {
  Py_ssize_t length = -1;
  PyObject* done = read_call(self, [&](PresentationObject& object) -> PyObject* {
    auto ids = edit::read_slide_list(session_of(object));
    if (!ids) return engine_error_to_pyerr(std::move(ids.error()));
    length = static_cast<Py_ssize_t>(ids->size());
    Py_RETURN_NONE;
  });
  if (done == nullptr) return -1;
  Py_DECREF(done);
  return length;
}

PyObject* presentation_repr(PyObject* self) {
  return read_call(self, [](PresentationObject& object) -> PyObject* {
    auto ids = edit::read_slide_list(session_of(object));
    if (!ids) return engine_error_to_pyerr(std::move(ids.error()));
    return new_str("Presentation(slides=" + std::to_string(ids->size()) + ")");
  });
}

PyObject* presentation_getitem(PyObject* self, PyObject* slide) {
  return read_call(self, [&](PresentationObject& object) { return slide_at(object, slide); });
}

// ---- opening --------------------------------------------------------------

PyObject* presentation_open(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open", args, kwargs, [](CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "data") || !check_limits_type(a.get(1))) return nullptr;
    return open_presentation(a.get(0), a.get(1), false, edit::kStandaloneClientId);
  });
}

PyObject* presentation_open_collaborative(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open_collaborative", args, kwargs, [](CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "data")) return nullptr;
    auto client_id = convert_optional(a.get(1), "client_id", convert_u64);
    if (!client_id || !check_limits_type(a.get(2))) return nullptr;
    if (!*client_id) {
      *client_id = generated_client_id();
      if (!*client_id) return nullptr;
    }
    return open_presentation(a.get(0), a.get(2), true, **client_id);
  });
}

PyObject* presentation_open_path(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open_path", args, kwargs, [](CallArguments& a) -> PyObject* {
    auto path = convert_path(a.get(0), "path");
    if (!path || !check_limits_type(a.get(1))) return nullptr;
    std::expected<std::vector<std::uint8_t>, ReadFailure> bytes;
    {
      ReleasedLock unlocked;
      bytes = read_whole_file(*path, kMaxPathBytes);
    }
    if (!bytes && bytes.error().too_large) {
      return engine_error_to_pyerr(PackageFailure{"could not read " + *path + ": the file exceeds the " +
                                                  std::to_string(kMaxPathBytes) + "-byte read limit"});
    }
    if (!bytes) return raise_file_error(bytes.error().error, *path);
    auto limits = parse_limits_from_dict(a.get(1));
    if (!limits) return nullptr;
    std::expected<edit::SessionPtr, edit::OpenFailure> session;
    {
      // The package takes the file's bytes over instead of copying them.
      ReleasedLock unlocked;
      session = edit::open_deck_from_shared_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)),
                                                  *limits, edit::kStandaloneClientId);
    }
    return wrap_session(std::move(session), PyRef(), false);
  });
}

// ---- reads ----------------------------------------------------------------

PyObject* presentation_snapshot(PyObject* self, PyObject*) {
  return method_call(self, "snapshot", nullptr, nullptr, [](PresentationObject& object, CallArguments&) -> PyObject* {
    auto deck = edit::read_deck_snapshot(session_of(object).document, *session_of(object).package);
    if (!deck) return engine_error_to_pyerr(std::move(deck.error()));
    return create_deck_object(deck_record(*deck));
  });
}

PyObject* presentation_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "slide", args, kwargs,
                     [](PresentationObject& object, CallArguments& a) { return slide_at(object, a.get(0)); });
}

PyObject* presentation_story(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "story", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto id = convert_str(a.get(0), "story_id");
    if (!id) return nullptr;
    auto story = edit::read_story_by_id(session_of(object), *id);
    if (!story) return engine_error_to_pyerr(std::move(story.error()));
    return create_story_object(story_record(*story));
  });
}

PyObject* presentation_media(PyObject* self, PyObject*) {
  return method_call(self, "media", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return list_of(session_of(object).package->media,
                   [](const pptx::model::MediaPart& part) { return create_media_object(media_record(part)); });
  });
}

PyObject* presentation_comments(PyObject* self, PyObject*) {
  return method_call(self, "comments", nullptr, nullptr, [](PresentationObject& object, CallArguments&) -> PyObject* {
    auto txn = session_of(object).document.transact();
    if (!txn) return engine_error_to_pyerr(edit::engine_error(txn.error()));
    auto comments = edit::list_comments(txn->store());
    if (!comments) return engine_error_to_pyerr(std::move(comments.error()));
    return list_of(*comments, [](const edit::CommentSnapshot& c) { return create_comment_object(comment_record(c)); });
  });
}

PyObject* presentation_version(PyObject* self, PyObject*) {
  return method_call(self, "version", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return new_str(edit::version_token(session_of(object)));
  });
}

// ---- saving ---------------------------------------------------------------

PyObject* presentation_save(PyObject* self, PyObject*) {
  return method_call(self, "save", nullptr, nullptr, [](PresentationObject& object, CallArguments&) -> PyObject* {
    auto bytes = save_unlocked(session_of(object));
    if (!bytes) return engine_error_to_pyerr(std::move(bytes.error()));
    return bytes_object(*bytes);
  });
}

PyObject* presentation_save_path(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "save_path", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto path = convert_path(a.get(0), "path");
    if (!path) return nullptr;
    auto bytes = save_unlocked(session_of(object));
    if (!bytes) return engine_error_to_pyerr(std::move(bytes.error()));
    std::expected<void, FileError> written;
    {
      ReleasedLock unlocked;
      written = replace_whole_file(*path, bytes->data(), bytes->size());
    }
    if (!written) return raise_file_error(written.error(), *path);
    Py_RETURN_NONE;
  });
}

// ---- collaboration and undo -----------------------------------------------

PyObject* presentation_state_vector(PyObject* self, PyObject*) {
  return method_call(self, "state_vector", nullptr, nullptr,
                     [](PresentationObject& object, CallArguments&) -> PyObject* {
                       if (!require_collaborative(object)) return nullptr;
                       return bytes_object(edit::encode_session_state_vector(session_of(object)));
                     });
}

PyObject* presentation_state_as_update(PyObject* self, PyObject*) {
  return method_call(self, "state_as_update", nullptr, nullptr,
                     [](PresentationObject& object, CallArguments&) -> PyObject* {
                       if (!require_collaborative(object)) return nullptr;
                       const auto update = edit::cached_state_update(session_of(object));
                       if (!update) {
                         return engine_error_to_pyerr(edit::DeckError::with_text(
                             edit::DeckErrorKind::InvalidDeckState, "the document is held by a write transaction"));
                       }
                       return bytes_object(*update);
                     });
}

PyObject* presentation_diff(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "diff", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "state_vector") || !require_collaborative(object)) return nullptr;
    auto update = edit::diff_for_peer(session_of(object), bytes_of(a.get(0)));
    if (!update) return engine_error_to_pyerr(std::move(update.error()));
    return bytes_object(*update);
  });
}

PyObject* presentation_apply_update(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "apply_update", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "update") || !require_collaborative(object)) return nullptr;
    const std::span<const std::uint8_t> update = bytes_of(a.get(0));
    if (update.size() > kMaxCollaborationBytes) {
      raise_exception(ExceptionClass::InvalidUpdateError, "collaboration payload is " + std::to_string(update.size()) +
                                                              " bytes, exceeds the " +
                                                              std::to_string(kMaxCollaborationBytes) + "-byte limit");
      return nullptr;
    }
    edit::DeckResult<edit::DeckSnapshot> deck;
    {
      ReleasedLock unlocked;
      deck = edit::apply_peer_update(session_of(object), update);
    }
    return finish_edit(object, std::move(deck),
                       [](edit::DeckSnapshot snapshot) { return create_deck_object(deck_record(snapshot)); });
  });
}

PyObject* presentation_undo(PyObject* self, PyObject*) {
  return method_call(self, "undo", nullptr, nullptr, [](PresentationObject& object, CallArguments&) -> PyObject* {
    auto undone = edit::undo_step(session_of(object));
    if (!undone) return engine_error_to_pyerr(std::move(undone.error()));
    object.state->edited = object.state->edited || *undone;
    return py_bool(*undone);
  });
}

PyObject* presentation_redo(PyObject* self, PyObject*) {
  return method_call(self, "redo", nullptr, nullptr, [](PresentationObject& object, CallArguments&) -> PyObject* {
    auto redone = edit::redo_step(session_of(object));
    if (!redone) return engine_error_to_pyerr(std::move(redone.error()));
    object.state->edited = object.state->edited || *redone;
    return py_bool(*redone);
  });
}

PyObject* presentation_add_undo_barrier(PyObject* self, PyObject*) {
  return method_call(self, "add_undo_barrier", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    edit::undo_barrier(session_of(object));
    Py_RETURN_NONE;
  });
}

}  // namespace velmora::python

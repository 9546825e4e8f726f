// Opening, reading, saving, collaboration and undo of `Presentation`.
#include <span>

#include "python/core/snapshot_records.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

bool check_limits_type(PyObject* limits) {
  if (limits == nullptr || limits == Py_None || PyDict_Check(limits)) return true;
  refuse_argument(limits, "dict", "limits");
  return false;
}

std::optional<presentation::ParseLimits> parse_limits_from_dict(PyObject* limits) {
  presentation::ParseLimits out;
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
    auto set = presentation::set_parse_limit(out, text, number);
    if (!set) engine_error_to_pyerr(std::move(set.error()));
    return set.has_value();
  });
  if (!read) return std::nullopt;
  return out;
}

// Wraps an opened presentation; `source_bytes` is the bytes object it reads
// in place, if any.
PyObject* wrap_presentation(presentation::Result<std::unique_ptr<presentation::Presentation>> deck,
                            PyRef source_bytes) {
  if (!deck) return engine_error_to_pyerr(std::move(deck.error()));
  auto state = std::make_unique<PresentationState>();
  state->source_bytes = std::move(source_bytes);
  state->deck = std::move(*deck);
  return create_presentation_object(std::move(state));
}

PyObject* bytes_object(const std::vector<std::uint8_t>& bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* py_bool(bool value) { return PyBool_FromLong(value ? 1 : 0); }

PyObject* bytes_answer(presentation::Result<std::vector<std::uint8_t>> bytes) {
  return finish(std::move(bytes), [](const std::vector<std::uint8_t>& value) { return bytes_object(value); });
}

// A deck object over the engine's deck, its slides converted through the
// presentation's conversions.
PyObject* deck_object(PresentationObject& self, const presentation::SharedDeckSnapshot& deck) {
  std::shared_ptr<SlideConversions>& conversions = self.state->conversions;
  if (!conversions) conversions = std::make_shared<SlideConversions>();
  return create_deck_object(deck_record(deck, conversions));
}

PyObject* slide_at(PresentationObject& self, PyObject* argument) {
  const auto slide = slide_argument(argument);
  if (!slide) return nullptr;
  return finish(deck_of(self).slide(*slide), [](const presentation::SlideAt& found) {
    return create_slide_object(slide_record(found.slide, found.index));
  });
}

// ---- attributes -----------------------------------------------------------

using Reader = PyObject* (*)(PresentationObject&);

template <Reader read>
PyObject* get_attribute(PyObject* self, void*) {
  return read_call(self, read);
}

PyObject* read_client_id(PresentationObject& self) { return PyLong_FromUnsignedLongLong(deck_of(self).client_id()); }
PyObject* read_is_collaborative(PresentationObject& self) { return py_bool(deck_of(self).is_collaborative()); }
PyObject* read_is_edited(PresentationObject& self) { return py_bool(deck_of(self).is_edited()); }
PyObject* read_author(PresentationObject& self) { return new_str(deck_of(self).author()); }
PyObject* read_origin(PresentationObject& self) { return new_str(deck_of(self).origin()); }

PyObject* read_slide_ids(PresentationObject& self) {
  return finish(deck_of(self).slide_ids(),
                [](const std::vector<std::string>& ids) { return string_list_into_pylist(ids); });
}

PyObject* read_slide_count(PresentationObject& self) {
  return finish(deck_of(self).slide_count(), [](std::size_t count) { return PyLong_FromSize_t(count); });
}

template <std::int64_t presentation::SharedDeckSnapshot::* member>
PyObject* read_size(PresentationObject& self) {
  return finish(deck_of(self).snapshot(),
                [](const presentation::SharedDeckSnapshot& deck) { return PyLong_FromLongLong(deck.*member); });
}

PyObject* read_layouts(PresentationObject& self) { return string_list_into_pylist(deck_of(self).layouts()); }

PyObject* read_comment_flavor_str(PresentationObject& self) {
  return finish(deck_of(self).comment_flavor(), [](presentation::CommentFlavor flavor) {
    return new_str(flavor == presentation::CommentFlavor::modern ? "modern" : "legacy");
  });
}

PyObject* read_can_undo(PresentationObject& self) { return py_bool(deck_of(self).can_undo()); }
PyObject* read_can_redo(PresentationObject& self) { return py_bool(deck_of(self).can_redo()); }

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
    if (!store(deck_of(*reinterpret_cast<PresentationObject*>(self)), std::move(*text))) return nullptr;
    Py_RETURN_NONE;
  });
  if (done == nullptr) return -1;
  Py_DECREF(done);
  return 0;
}

int set_author(PyObject* self, PyObject* value, void*) {
  return set_attribute(self, value, "author", [](presentation::Presentation& deck, std::string text) {
    deck.set_author(std::move(text));
    return true;
  });
}

int set_origin(PyObject* self, PyObject* value, void*) {
  return set_attribute(self, value, "origin", [](presentation::Presentation& deck, std::string text) {
    auto set = deck.set_origin(text);
    if (!set) engine_error_to_pyerr(std::move(set.error()));
    return set.has_value();
  });
}

PyGetSetDef presentation_getsets[] = {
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
    {"width_emu", get_attribute<read_size<&presentation::SharedDeckSnapshot::widthEmu>>, nullptr, nullptr, nullptr},
    {"height_emu", get_attribute<read_size<&presentation::SharedDeckSnapshot::heightEmu>>, nullptr, nullptr, nullptr},
    {"layouts", get_attribute<read_layouts>, nullptr, "Layout part paths, as `insert_slide` expects them.", nullptr},
    {"comment_flavor", get_attribute<read_comment_flavor_str>, nullptr, nullptr, nullptr},
    {"can_undo", get_attribute<read_can_undo>, nullptr, nullptr, nullptr},
    {"can_redo", get_attribute<read_can_redo>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

PyGetSetDef* presentation_getset_table() { return presentation_getsets; }

Py_ssize_t presentation_len(PyObject* self) {
  Py_ssize_t length = -1;
  PyObject* done = read_call(self, [&](PresentationObject& object) -> PyObject* {
    auto count = deck_of(object).slide_count();
    if (!count) return engine_error_to_pyerr(std::move(count.error()));
    length = static_cast<Py_ssize_t>(*count);
    Py_RETURN_NONE;
  });
  if (done == nullptr) return -1;
  Py_DECREF(done);
  return length;
}

PyObject* presentation_repr(PyObject* self) {
  return read_call(self, [](PresentationObject& object) -> PyObject* {
    return finish(deck_of(object).slide_count(),
                  [](std::size_t count) { return new_str("Presentation(slides=" + std::to_string(count) + ")"); });
  });
}

PyObject* presentation_getitem(PyObject* self, PyObject* slide) {
  return read_call(self, [&](PresentationObject& object) { return slide_at(object, slide); });
}

// ---- opening --------------------------------------------------------------

PyObject* presentation_open(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open", args, kwargs, [](CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "data") || !check_limits_type(a.get(1))) return nullptr;
    auto limits = parse_limits_from_dict(a.get(1));
    if (!limits) return nullptr;
    // The `bytes` source is immutable, so the deck reads it in place, and
    // the object holds it for as long as the deck lives.
    presentation::Result<std::unique_ptr<presentation::Presentation>> deck;
    {
      ReleasedLock unlocked;
      deck = presentation::Presentation::open_borrowed(bytes_of(a.get(0)), *limits);
    }
    return wrap_presentation(std::move(deck), PyRef::borrowed(a.get(0)));
  });
}

PyObject* presentation_open_collaborative(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open_collaborative", args, kwargs, [](CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "data")) return nullptr;
    auto client_id = convert_optional(a.get(1), "client_id", convert_u64);
    if (!client_id || !check_limits_type(a.get(2))) return nullptr;
    auto limits = parse_limits_from_dict(a.get(2));
    if (!limits) return nullptr;
    presentation::Result<std::unique_ptr<presentation::Presentation>> deck;
    {
      ReleasedLock unlocked;
      deck = presentation::Presentation::open_collaborative(bytes_of(a.get(0)), *client_id, *limits);
    }
    return wrap_presentation(std::move(deck), PyRef::borrowed(a.get(0)));
  });
}

PyObject* presentation_open_path(PyObject*, PyObject* args, PyObject* kwargs) {
  return static_call("open_path", args, kwargs, [](CallArguments& a) -> PyObject* {
    auto path = convert_path(a.get(0), "path");
    if (!path || !check_limits_type(a.get(1))) return nullptr;
    // The file is read before the limits are converted.
    presentation::Result<presentation::DeckBytes> bytes;
    {
      ReleasedLock unlocked;
      bytes = presentation::read_deck_file(*path);
    }
    if (!bytes) return engine_error_to_pyerr(std::move(bytes.error()));
    auto limits = parse_limits_from_dict(a.get(1));
    if (!limits) return nullptr;
    presentation::Result<std::unique_ptr<presentation::Presentation>> deck;
    {
      // The package takes the file's bytes over instead of copying them.
      ReleasedLock unlocked;
      deck = presentation::Presentation::open_shared(std::move(*bytes), *limits);
    }
    return wrap_presentation(std::move(deck), PyRef());
  });
}

// ---- reads ----------------------------------------------------------------

PyObject* presentation_snapshot(PyObject* self, PyObject*) {
  return method_call(self, "snapshot", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return finish(deck_of(object).snapshot(),
                  [&](const presentation::SharedDeckSnapshot& deck) { return deck_object(object, deck); });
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
    return finish(deck_of(object).story(*id),
                  [](const presentation::StorySnapshot& story) { return create_story_object(story_record(story)); });
  });
}

PyObject* presentation_media(PyObject* self, PyObject*) {
  return method_call(self, "media", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return list_of(deck_of(object).media(),
                   [](const presentation::MediaPart& part) { return create_media_object(media_record(part)); });
  });
}

PyObject* presentation_comments(PyObject* self, PyObject*) {
  return method_call(self, "comments", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return finish(deck_of(object).comments(), [](const std::vector<presentation::CommentSnapshot>& comments) {
      return list_of(comments,
                     [](const presentation::CommentSnapshot& c) { return create_comment_object(comment_record(c)); });
    });
  });
}

PyObject* presentation_version(PyObject* self, PyObject*) {
  return method_call(self, "version", nullptr, nullptr,
                     [](PresentationObject& object, CallArguments&) { return new_str(deck_of(object).version()); });
}

// ---- saving ---------------------------------------------------------------

PyObject* presentation_save(PyObject* self, PyObject*) {
  return method_call(self, "save", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    presentation::Result<std::vector<std::uint8_t>> bytes;
    {
      ReleasedLock unlocked;
      bytes = deck_of(object).save();
    }
    return bytes_answer(std::move(bytes));
  });
}

PyObject* presentation_save_path(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "save_path", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto path = convert_path(a.get(0), "path");
    if (!path) return nullptr;
    presentation::Result<void> saved;
    {
      ReleasedLock unlocked;
      saved = deck_of(object).save_to_path(*path);
    }
    if (!saved) return engine_error_to_pyerr(std::move(saved.error()));
    Py_RETURN_NONE;
  });
}

// ---- collaboration and undo -----------------------------------------------

PyObject* presentation_state_vector(PyObject* self, PyObject*) {
  return method_call(self, "state_vector", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return bytes_answer(deck_of(object).state_vector());
  });
}

PyObject* presentation_state_as_update(PyObject* self, PyObject*) {
  return method_call(self, "state_as_update", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return bytes_answer(deck_of(object).state_as_update());
  });
}

PyObject* presentation_diff(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "diff", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "state_vector")) return nullptr;
    return bytes_answer(deck_of(object).diff(bytes_of(a.get(0))));
  });
}

PyObject* presentation_apply_update(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "apply_update", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    if (!require_bytes(a.get(0), "update")) return nullptr;
    presentation::Result<presentation::SharedDeckSnapshot> deck;
    {
      ReleasedLock unlocked;
      deck = deck_of(object).apply_update(bytes_of(a.get(0)));
    }
    return finish(std::move(deck),
                  [&](const presentation::SharedDeckSnapshot& snapshot) { return deck_object(object, snapshot); });
  });
}

PyObject* presentation_undo(PyObject* self, PyObject*) {
  return method_call(self, "undo", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return finish(deck_of(object).undo(), py_bool);
  });
}

PyObject* presentation_redo(PyObject* self, PyObject*) {
  return method_call(self, "redo", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return finish(deck_of(object).redo(), py_bool);
  });
}

PyObject* presentation_add_undo_barrier(PyObject* self, PyObject*) {
  return method_call(self, "add_undo_barrier", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    deck_of(object).add_undo_barrier();
    Py_RETURN_NONE;
  });
}

}  // namespace velmora::python

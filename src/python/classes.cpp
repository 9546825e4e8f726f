#include "python/classes.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "presentation/file_io.hpp"
#include "python/presentation.hpp"
#include "python/presentation_methods.hpp"
#include "python/pyref.hpp"

namespace velmora::python {

namespace {

// ---------------------------------------------------------------------------
// Instances of the value classes hold a shared, immutable record. A nested
// value (a slide of a deck, a run of a paragraph) shares its root record
// instead of copying it, so every read builds a new object cheaply.

template <class R>
struct ValueObject {
  PyObject_HEAD std::shared_ptr<const R> record;
};

template <class R>
const std::shared_ptr<const R>& owner_of(PyObject* self) {
  return reinterpret_cast<ValueObject<R>*>(self)->record;
}

template <class R>
const R& record_of(PyObject* self) {
  return *owner_of<R>(self);
}

template <class R>
struct RecordClass;
template <>
struct RecordClass<DeckRecord> {
  static constexpr ClassId id = ClassId::Deck;
};
template <>
struct RecordClass<SlideRecord> {
  static constexpr ClassId id = ClassId::Slide;
};
template <>
struct RecordClass<ShapeRecord> {
  static constexpr ClassId id = ClassId::Shape;
};
template <>
struct RecordClass<StoryRecord> {
  static constexpr ClassId id = ClassId::Story;
};
template <>
struct RecordClass<ParagraphRecord> {
  static constexpr ClassId id = ClassId::Paragraph;
};
template <>
struct RecordClass<TextRunRecord> {
  static constexpr ClassId id = ClassId::TextRun;
};
template <>
struct RecordClass<RectRecord> {
  static constexpr ClassId id = ClassId::Rect;
};
template <>
struct RecordClass<StrokeRecord> {
  static constexpr ClassId id = ClassId::Stroke;
};
template <>
struct RecordClass<MediaRecord> {
  static constexpr ClassId id = ClassId::Media;
};
template <>
struct RecordClass<DisplayListRecord> {
  static constexpr ClassId id = ClassId::DisplayList;
};
template <>
struct RecordClass<PngRecord> {
  static constexpr ClassId id = ClassId::Png;
};
template <>
struct RecordClass<CommentRecord> {
  static constexpr ClassId id = ClassId::Comment;
};
template <>
struct RecordClass<SlideEditRecord> {
  static constexpr ClassId id = ClassId::SlideEdit;
};
template <>
struct RecordClass<ShapeEditRecord> {
  static constexpr ClassId id = ClassId::ShapeEdit;
};
template <>
struct RecordClass<TransformEditRecord> {
  static constexpr ClassId id = ClassId::TransformEdit;
};
template <>
struct RecordClass<FillEditRecord> {
  static constexpr ClassId id = ClassId::FillEdit;
};
template <>
struct RecordClass<StrokeEditRecord> {
  static constexpr ClassId id = ClassId::StrokeEdit;
};
template <>
struct RecordClass<AdjustEditRecord> {
  static constexpr ClassId id = ClassId::AdjustEdit;
};
template <>
struct RecordClass<TextEditRecord> {
  static constexpr ClassId id = ClassId::TextEdit;
};
template <>
struct RecordClass<CommentEditRecord> {
  static constexpr ClassId id = ClassId::CommentEdit;
};

template <class T>
struct IsRecordVector : std::false_type {};
template <class T>
struct IsRecordVector<std::vector<T>> : std::bool_constant<Record<T>> {};

// Moves a shared record into a new instance of its class.
template <class R>
PyObject* wrap(std::shared_ptr<const R> record) {
  PyObject* cls = class_object(RecordClass<R>::id);
  if (cls == nullptr) return nullptr;
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  PyObject* self = alloc(type, 0);
  if (self == nullptr) return nullptr;
  new (&reinterpret_cast<ValueObject<R>*>(self)->record) std::shared_ptr<const R>(std::move(record));
  return self;
}

// A dict from guide name to value, inserted in ascending name order.
PyObject* adjustments_into_py_dict(const Adjustments& adjustments) {
  std::vector<const std::pair<std::string, double>*> entries;
  entries.reserve(adjustments.size());
  for (const auto& entry : adjustments) entries.push_back(&entry);
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  PyRef dict(PyDict_New());
  if (!dict) return nullptr;
  for (const auto* entry : entries) {
    PyRef name(new_str(entry->first));
    PyRef number(PyFloat_FromDouble(entry->second));
    if (!name || !number) return nullptr;
    if (PyDict_SetItem(dict.get(), name.get(), number.get()) < 0) return nullptr;
  }
  return dict.release();
}

PyObject* bytes_into_py(const ByteString& bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
}

// One field of a record as a new Python object. Nested records share the
// owner's lifetime.
template <class Owner, class T>
PyObject* field_into_py(const std::shared_ptr<const Owner>& owner, const T& field) {
  if constexpr (Record<T>) {
    return wrap(std::shared_ptr<const T>(owner, &field));
  } else if constexpr (IsRecordVector<T>::value) {
    PyRef list(PyList_New(static_cast<Py_ssize_t>(field.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < field.size(); ++i) {
      PyObject* item = field_into_py(owner, field[i]);
      if (item == nullptr) return nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
  } else if constexpr (std::is_same_v<T, DeckSlides>) {
    // Each slide holds its own record, which other decks may share.
    const DeckSlides::Records& records = field.records();
    PyRef list(PyList_New(static_cast<Py_ssize_t>(records.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
      PyObject* item = wrap(records[i]);
      if (item == nullptr) return nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
  } else if constexpr (IsOptional<T>::value) {
    if (!field) Py_RETURN_NONE;
    return field_into_py(owner, *field);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return new_str(field);
  } else if constexpr (std::is_same_v<T, bool>) {
    return PyBool_FromLong(field ? 1 : 0);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return PyLong_FromLongLong(field);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    return PyLong_FromUnsignedLongLong(field);
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return PyFloat_FromDouble(static_cast<double>(field));
  } else if constexpr (std::is_same_v<T, ByteString>) {
    return bytes_into_py(field);
  } else if constexpr (std::is_same_v<T, Adjustments>) {
    return adjustments_into_py_dict(field);
  } else {
    static_assert(sizeof(T) == 0, "no Python form for this field");
  }
}

template <class R, std::size_t I>
PyObject* get_field(PyObject* self, void*) {
  return guarded_call(
      [&] { return field_into_py(owner_of<R>(self), std::get<I>(RecordTraits<R>::fields).of(record_of<R>(self))); });
}

// The class's attributes, in the order of its fields, and the closing entry.
template <class R>
constexpr auto make_getset() {
  constexpr auto& fields = RecordTraits<R>::fields;
  constexpr std::size_t count = std::apply([](const auto&... f) { return (std::size_t{f.attribute} + ...); }, fields);
  std::array<PyGetSetDef, count + 1> table{};
  std::size_t at = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    const auto add = [&](const auto& field, getter get) {
      if (field.attribute) table[at++] = {field.name, get, nullptr, field.doc, nullptr};
    };
    (add(std::get<I>(fields), get_field<R, I>), ...);
  }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>>{});
  return table;
}

// The interpreter keeps a pointer to the table for the life of the type.
template <class R>
constinit auto getset_table = make_getset<R>();

template <class R>
PyObject* repr_slot(PyObject* self) {
  return guarded_call([&] { return new_str(repr(record_of<R>(self))); });
}

template <class R>
void value_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<ValueObject<R>*>(self)->record.~shared_ptr();
  auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_slot(self);
  Py_DECREF(type);
}

// `__new__` of every class: instances come only from the engine.
PyObject* refuse_new(PyTypeObject* type, PyObject*, PyObject*) {
  auto* cls = reinterpret_cast<PyObject*>(type);
  PyRef module(PyObject_GetAttrString(cls, "__module__"));
  PyRef qualname(module ? PyType_GetQualName(type) : nullptr);
  if (!qualname) return nullptr;
  PyErr_Format(PyExc_TypeError, "cannot create '%U.%U' instances", module.get(), qualname.get());
  return nullptr;
}

// ---------------------------------------------------------------------------
// Lengths.

Py_ssize_t deck_len(PyObject* self) { return static_cast<Py_ssize_t>(record_of<DeckRecord>(self).slides.size()); }
Py_ssize_t slide_len(PyObject* self) { return static_cast<Py_ssize_t>(record_of<SlideRecord>(self).shapes.size()); }
Py_ssize_t media_len(PyObject* self) { return static_cast<Py_ssize_t>(record_of<MediaRecord>(self).bytes.size()); }
Py_ssize_t png_len(PyObject* self) { return static_cast<Py_ssize_t>(record_of<PngRecord>(self).bytes.size()); }
Py_ssize_t text_edit_len(PyObject* self) { return text_edit_length(record_of<TextEditRecord>(self)); }
Py_ssize_t display_list_len(PyObject* self) {
  const std::uint64_t count = record_of<DisplayListRecord>(self).item_count;
  if (count > static_cast<std::uint64_t>(std::numeric_limits<Py_ssize_t>::max())) {
    PyErr_SetNone(PyExc_OverflowError);
    return -1;
  }
  return static_cast<Py_ssize_t>(count);
}

// ---------------------------------------------------------------------------
// Methods of Media, Png and DisplayList.

constexpr const char write_doc[] = "write($self, path)\n--\n\n";
constexpr const char to_dict_doc[] = "to_dict($self)\n--\n\n";

// The shared road of the three `write` methods: the path is converted, then
// the bytes are written with the interpreter lock released while the record
// keeps them alive.
template <class R, class Bytes>
PyObject* write_method(PyObject* self, PyObject* args, PyObject* kwargs, const char* owner, Bytes bytes_of) {
  return guarded_call([&]() -> PyObject* {
    CallArguments arguments;
    if (!arguments.bind(signature_of(owner, write_doc), args, kwargs)) return nullptr;
    auto path = convert_path(arguments.get(0), arguments.name(0));
    if (!path) return nullptr;
    std::shared_ptr<const R> record = owner_of<R>(self);
    const auto [data, size] = bytes_of(*record);
    std::expected<void, presentation::FileError> written;
    {
      ReleasedLock unlocked;
      written = presentation::write_whole_file(*path, data, size);
    }
    if (!written) return raise_file_error(written.error(), *path);
    Py_RETURN_NONE;
  });
}

std::pair<const void*, std::size_t> byte_span(const ByteString& bytes) { return {bytes.data(), bytes.size()}; }

PyObject* media_write(PyObject* self, PyObject* args, PyObject* kwargs) {
  return write_method<MediaRecord>(self, args, kwargs, "Media",
                                   [](const MediaRecord& r) { return byte_span(r.bytes); });
}

PyObject* png_write(PyObject* self, PyObject* args, PyObject* kwargs) {
  return write_method<PngRecord>(self, args, kwargs, "Png", [](const PngRecord& r) { return byte_span(r.bytes); });
}

PyObject* display_list_write(PyObject* self, PyObject* args, PyObject* kwargs) {
  return write_method<DisplayListRecord>(self, args, kwargs, "DisplayList", [](const DisplayListRecord& r) {
    return std::pair<const void*, std::size_t>{r.json.data(), r.json.size()};
  });
}

PyObject* display_list_to_dict(PyObject* self, PyObject*) {
  return guarded_call([&]() -> PyObject* {
    PyRef json(PyImport_ImportModule("json"));
    if (!json) return nullptr;
    PyRef text(new_str(record_of<DisplayListRecord>(self).json));
    if (!text) return nullptr;
    return PyObject_CallMethod(json.get(), "loads", "O", text.get());
  });
}

#define VELMORA_KEYWORD_METHOD(name, function, doc) \
  {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), METH_VARARGS | METH_KEYWORDS, doc}

PyMethodDef media_methods[] = {
    VELMORA_KEYWORD_METHOD("write", media_write, write_doc),
    {nullptr, nullptr, 0, nullptr},
};
PyMethodDef png_methods[] = {
    VELMORA_KEYWORD_METHOD("write", png_write, write_doc),
    {nullptr, nullptr, 0, nullptr},
};
PyMethodDef display_list_methods[] = {
    {"to_dict", display_list_to_dict, METH_NOARGS, to_dict_doc},
    VELMORA_KEYWORD_METHOD("write", display_list_write, write_doc),
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------------------
// Presentation: the frame's words and the state. Its methods, properties and
// slots join as the engines behind them land.

void presentation_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  auto* object = reinterpret_cast<PresentationObject*>(self);
  if (object->owner != nullptr && !object->owner->is_current()) {
    // Another thread must not touch the deck: its state is leaked, and
    // the interpreter hears about it through the unraisable hook.
    PyErr_SetString(PyExc_RuntimeError, std::string(dropped_elsewhere_message).c_str());
    // The object is mid-deallocation, so the report names no object.
    PyErr_WriteUnraisable(nullptr);
  } else {
    delete object->state;
  }
  object->state = nullptr;
  delete object->borrow;
  delete object->owner;
  auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_slot(self);
  Py_DECREF(type);
}

// ---------------------------------------------------------------------------
// Class definitions, in the order the module adds them.

struct ClassDefinition {
  const char* qualified_name;
  const char* docstring;  // null: __doc__ is None
  int basic_size;
  destructor dealloc;
  PyGetSetDef* getset;
  PyMethodDef* methods;
  lenfunc length;
  reprfunc representation;
  binaryfunc subscript = nullptr;
};

// "velmora_pptx.Deck" for the record behind `Deck`, null-terminated.
template <class R>
constexpr auto qualified_name = [] {
  constexpr std::string_view module = "velmora_pptx.";
  constexpr std::string_view name = RecordTraits<R>::name;
  std::array<char, module.size() + name.size() + 1> text{};
  std::ranges::copy(module, text.begin());
  std::ranges::copy(name, text.begin() + module.size());
  return text;
}();

template <class R>
constexpr ClassDefinition value_class(const char* doc, PyMethodDef* methods = nullptr, lenfunc length = nullptr) {
  return {qualified_name<R>.data(),
          doc,
          static_cast<int>(sizeof(ValueObject<R>)),
          value_dealloc<R>,
          getset_table<R>.data(),
          methods,
          length,
          repr_slot<R>};
}

const ClassDefinition definitions[class_count] = {
    {"velmora_pptx.Presentation", nullptr, static_cast<int>(sizeof(PresentationObject)), presentation_dealloc,
     presentation_getset_table(), nullptr, presentation_len, presentation_repr, presentation_getitem},
    value_class<DeckRecord>("The whole deck as plain data, as of one moment.", nullptr, deck_len),
    value_class<SlideRecord>(nullptr, nullptr, slide_len),
    value_class<ShapeRecord>(nullptr),
    value_class<StoryRecord>("One editable text flow. Text offsets are UTF-16 code units, and every\n"
                             "paragraph ends with a pilcrow that occupies one of them."),
    value_class<ParagraphRecord>(nullptr),
    value_class<TextRunRecord>("One styled run of text inside a paragraph."),
    value_class<RectRecord>("A shape's box in English Metric Units."),
    value_class<StrokeRecord>(nullptr),
    value_class<MediaRecord>("One embedded binary part, such as a slide's image.", media_methods, media_len),
    value_class<DisplayListRecord>("A laid-out slide as the renderer's display list, for hosts that paint it\n"
                                   "themselves; [`PyPresentation::render_png`] rasterizes it here instead.",
                                   display_list_methods, display_list_len),
    value_class<PngRecord>("One rasterized slide.", png_methods, png_len),
    value_class<SlideEditRecord>("Where a slide moved. A missing index means the slide did not exist on that\n"
                                 "side of the edit."),
    value_class<ShapeEditRecord>(nullptr),
    value_class<TransformEditRecord>(nullptr),
    value_class<FillEditRecord>(nullptr),
    value_class<StrokeEditRecord>(nullptr),
    value_class<AdjustEditRecord>("Adjustments the engine clamped into their guide's legal range."),
    value_class<TextEditRecord>("The affected range, in UTF-16 code units, and the text that occupied it.", nullptr,
                                text_edit_len),
    value_class<CommentRecord>(nullptr),
    value_class<CommentEditRecord>(nullptr),
};

// Created once per process and never destroyed.
PyObject* class_objects[class_count] = {};

// The slot arrays and specs must outlive the types built from them.
PyType_Slot slot_storage[class_count][10];
PyType_Spec spec_storage[class_count];

PyObject* build_class(std::size_t index) {
  const ClassDefinition& d = definitions[index];
  PyType_Slot* slots = slot_storage[index];
  int n = 0;
  slots[n++] = {Py_tp_new, reinterpret_cast<void*>(refuse_new)};
  slots[n++] = {Py_tp_dealloc, reinterpret_cast<void*>(d.dealloc)};
  if (d.docstring != nullptr) slots[n++] = {Py_tp_doc, const_cast<char*>(d.docstring)};
  if (d.getset != nullptr) slots[n++] = {Py_tp_getset, d.getset};
  PyMethodDef* methods =
      index == static_cast<std::size_t>(ClassId::Presentation) ? presentation_method_table() : d.methods;
  if (methods != nullptr) slots[n++] = {Py_tp_methods, methods};
  if (d.length != nullptr) slots[n++] = {Py_mp_length, reinterpret_cast<void*>(d.length)};
  if (d.representation != nullptr) slots[n++] = {Py_tp_repr, reinterpret_cast<void*>(d.representation)};
  if (d.subscript != nullptr) slots[n++] = {Py_mp_subscript, reinterpret_cast<void*>(d.subscript)};
  slots[n] = {0, nullptr};
  spec_storage[index] = {d.qualified_name, d.basic_size, 0, Py_TPFLAGS_DEFAULT, slots};
  return PyType_FromSpec(&spec_storage[index]);
}

template <class R>
PyObject* create(R&& record) {
  return guarded_call([&] { return wrap(std::make_shared<const R>(std::move(record))); });
}

}  // namespace

const char* class_name(ClassId id) {
  const char* name = definitions[static_cast<std::size_t>(id)].qualified_name;
  return name + std::string_view(name).find('.') + 1;
}

PyObject* class_object(ClassId id) {
  const auto index = static_cast<std::size_t>(id);
  if (class_objects[index] == nullptr) class_objects[index] = build_class(index);
  return class_objects[index];
}

PyObject* create_deck_object(DeckRecord record) { return create(std::move(record)); }
PyObject* create_slide_object(SlideRecord record) { return create(std::move(record)); }
PyObject* create_shape_object(ShapeRecord record) { return create(std::move(record)); }
PyObject* create_story_object(StoryRecord record) { return create(std::move(record)); }
PyObject* create_paragraph_object(ParagraphRecord record) { return create(std::move(record)); }
PyObject* create_text_run_object(TextRunRecord record) { return create(std::move(record)); }
PyObject* create_rect_object(RectRecord record) { return create(std::move(record)); }
PyObject* create_stroke_object(StrokeRecord record) { return create(std::move(record)); }
PyObject* create_media_object(MediaRecord record) { return create(std::move(record)); }
PyObject* create_display_list_object(DisplayListRecord record) { return create(std::move(record)); }
PyObject* create_png_object(PngRecord record) { return create(std::move(record)); }
PyObject* create_comment_object(CommentRecord record) { return create(std::move(record)); }
PyObject* create_slide_edit_object(SlideEditRecord record) { return create(std::move(record)); }
PyObject* create_shape_edit_object(ShapeEditRecord record) { return create(std::move(record)); }
PyObject* create_transform_edit_object(TransformEditRecord record) { return create(std::move(record)); }
PyObject* create_fill_edit_object(FillEditRecord record) { return create(std::move(record)); }
PyObject* create_stroke_edit_object(StrokeEditRecord record) { return create(std::move(record)); }
PyObject* create_adjust_edit_object(AdjustEditRecord record) { return create(std::move(record)); }
PyObject* create_text_edit_object(TextEditRecord record) { return create(std::move(record)); }
PyObject* create_comment_edit_object(CommentEditRecord record) { return create(std::move(record)); }

PyObject* create_presentation_object(std::unique_ptr<PresentationState> state) {
  return guarded_call([&]() -> PyObject* {
    PyObject* cls = class_object(ClassId::Presentation);
    if (cls == nullptr) return nullptr;
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    auto borrow = std::make_unique<BorrowCounter>();
    auto owner = std::make_unique<OwnerThread>();
    PyObject* self = alloc(type, 0);
    if (self == nullptr) return nullptr;
    auto* object = reinterpret_cast<PresentationObject*>(self);
    object->borrow = borrow.release();
    object->owner = owner.release();
    object->state = state.release();
    return self;
  });
}

}  // namespace velmora::python

// The direct edits and comment methods of `Presentation`, and the pieces the
// method bodies share.
#include "python/core/snapshot_records.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

const MethodEntry& presentation_entry(std::string_view name) {
  const MethodEntry* entry = find_presentation_method(name);
  if (entry == nullptr) throw std::logic_error("no signature for Presentation." + std::string(name));
  return *entry;
}

PyObject* argument(const CallArguments& arguments, std::string_view name) {
  const auto& parameters = arguments.signature().parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == name) return arguments.get(i);
  }
  throw std::logic_error("no parameter " + std::string(name));
}

void refuse_argument(PyObject* value, std::string_view expected, std::string_view parameter) {
  raise_not_an_instance(value, expected);
  add_processing_note(parameter);
}

std::span<const std::uint8_t> bytes_of(PyObject* bytes) {
  return {reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(bytes)),
          static_cast<std::size_t>(PyBytes_Size(bytes))};
}

bool require_bytes(PyObject* value, std::string_view parameter) {
  if (PyBytes_Check(value)) return true;
  refuse_argument(value, "bytes", parameter);
  return false;
}

std::optional<presentation::SlideArgument> slide_argument(PyObject* slide) {
  presentation::SlideArgument argument;
  if (Py_IS_TYPE(slide, &PyBool_Type)) {
    argument.kind = presentation::SlideArgument::Kind::boolean;
  } else if (PyUnicode_Check(slide)) {
    auto id = convert_str(slide, "slide");
    if (!id) return std::nullopt;
    argument.kind = presentation::SlideArgument::Kind::id;
    argument.id = std::move(*id);
  } else if (PyLong_Check(slide)) {
    argument.kind = presentation::SlideArgument::Kind::integer;
    const unsigned long long index = PyLong_AsUnsignedLongLong(slide);
    if (index == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
    } else {
      argument.index = index;
    }
    PyRef shown(PyObject_Str(slide));
    Py_ssize_t size = 0;
    const char* utf8 = shown ? PyUnicode_AsUTF8AndSize(shown.get(), &size) : nullptr;
    if (utf8 == nullptr) return std::nullopt;
    argument.shown.assign(utf8, static_cast<std::size_t>(size));
  }
  return argument;
}

std::optional<std::string> slide_for_edit(PresentationObject& self, PyObject* slide) {
  if (PyUnicode_Check(slide)) return convert_str(slide, "slide");
  auto argument = slide_argument(slide);
  if (!argument) return std::nullopt;
  auto id = deck_of(self).slide_for_edit(*argument);
  if (!id) {
    engine_error_to_pyerr(std::move(id.error()));
    return std::nullopt;
  }
  return std::move(*id);
}

namespace {

// The run style arguments, converted in signature order.
std::optional<presentation::TextStyle> style_arguments(const CallArguments& a) {
  presentation::TextStyle style;
  auto bold = convert_optional(argument(a, "bold"), "bold", convert_bool);
  if (!bold) return std::nullopt;
  auto italic = convert_optional(argument(a, "italic"), "italic", convert_bool);
  if (!italic) return std::nullopt;
  auto size = convert_optional(argument(a, "font_size"), "font_size", convert_f64);
  if (!size) return std::nullopt;
  auto color = convert_optional(argument(a, "color"), "color", convert_str);
  if (!color) return std::nullopt;
  auto family = convert_optional(argument(a, "font_family"), "font_family", convert_str);
  if (!family) return std::nullopt;
  auto underline = convert_optional(argument(a, "underline"), "underline", convert_str);
  if (!underline) return std::nullopt;
  style.bold = *bold;
  style.italic = *italic;
  style.fontSizePt = *size;
  style.color = std::move(*color);
  style.fontFamily = std::move(*family);
  style.underline = std::move(*underline);
  return style;
}

// A str argument that defaults to the empty string when omitted.
std::optional<std::string> str_or_empty(PyObject* value, std::string_view parameter) {
  if (value == nullptr) return std::string();
  return convert_str(value, parameter);
}

// Converts the named ints in order.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> int_arguments(const CallArguments& a,
                                                         const std::array<std::string_view, N>& names) {
  std::array<std::int64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto value = convert_i64(argument(a, names[i]), names[i]);
    if (!value) return std::nullopt;
    out[i] = *value;
  }
  return out;
}

PyObject* slide_edit_object(presentation::SlideEdit e) { return create_slide_edit_object(slide_edit_record(e)); }
PyObject* shape_edit_object(presentation::ShapeEdit e) { return create_shape_edit_object(shape_edit_record(e)); }
PyObject* transform_edit_object(presentation::TransformEdit e) {
  return create_transform_edit_object(transform_edit_record(e));
}
PyObject* text_edit_object(presentation::TextEdit e) { return create_text_edit_object(text_edit_record(e)); }
PyObject* comment_edit_object(presentation::CommentEdit e) {
  return create_comment_edit_object(comment_edit_record(e));
}

// The slide and the shape id that every shape edit starts with.
struct ShapeTarget {
  std::string slide;
  std::string shape;
};

std::optional<ShapeTarget> shape_target(PresentationObject& self, const CallArguments& a) {
  auto slide = slide_for_edit(self, a.get(0));
  if (!slide) return std::nullopt;
  auto shape = convert_str(argument(a, "shape_id"), "shape_id");
  if (!shape) return std::nullopt;
  return ShapeTarget{std::move(*slide), std::move(*shape)};
}

}  // namespace

// ---- slides ---------------------------------------------------------------

PyObject* presentation_insert_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "insert_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto index = convert_u32(a.get(0), "index");
    if (!index) return nullptr;
    auto layout = convert_optional(a.get(1), "layout", convert_str);
    if (!layout) return nullptr;
    return finish(deck_of(object).insert_slide(*index, *layout), slide_edit_object);
  });
}

PyObject* presentation_delete_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "delete_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    return finish(deck_of(object).delete_slide(*slide), slide_edit_object);
  });
}

PyObject* presentation_move_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "move_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto index = convert_u32(a.get(1), "index");
    if (!index) return nullptr;
    auto slide = slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    return finish(deck_of(object).move_slide(*slide, *index), slide_edit_object);
  });
}

// ---- shapes ---------------------------------------------------------------

PyObject* presentation_add_text_box(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_text_box", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto box = int_arguments<4>(a, {"x", "y", "width", "height"});
    if (!box) return nullptr;
    auto text = str_or_empty(argument(a, "text"), "text");
    if (!text) return nullptr;
    auto name = convert_optional(argument(a, "name"), "name", convert_str);
    if (!name) return nullptr;
    auto style = style_arguments(a);
    if (!style) return nullptr;
    const presentation::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
    return finish(deck_of(object).add_text_box(*slide, rect, *text, *name, *style), shape_edit_object);
  });
}

PyObject* presentation_add_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto geometry = convert_str(argument(a, "geometry"), "geometry");
    if (!geometry) return nullptr;
    auto box = int_arguments<4>(a, {"x", "y", "width", "height"});
    if (!box) return nullptr;
    auto fill = convert_optional(argument(a, "fill"), "fill", convert_str);
    if (!fill) return nullptr;
    auto name = convert_optional(argument(a, "name"), "name", convert_str);
    if (!name) return nullptr;
    const presentation::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
    return finish(deck_of(object).add_shape(*slide, *geometry, rect, *fill, *name), shape_edit_object);
  });
}

PyObject* presentation_set_shape_fill(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_shape_fill", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto target = shape_target(object, a);
        if (!target) return nullptr;
        auto color = convert_optional(argument(a, "color"), "color", convert_str);
        if (!color) return nullptr;
        return finish(deck_of(object).set_shape_fill(target->slide, target->shape, *color),
                      [](presentation::FillEdit e) { return create_fill_edit_object(fill_edit_record(e)); });
      });
}

PyObject* presentation_set_shape_stroke(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_shape_stroke", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto target = shape_target(object, a);
        if (!target) return nullptr;
        auto color = convert_optional(argument(a, "color"), "color", convert_str);
        if (!color) return nullptr;
        auto width = convert_optional(argument(a, "width_pt"), "width_pt", convert_f64);
        if (!width) return nullptr;
        return finish(deck_of(object).set_shape_stroke(target->slide, target->shape, *color, *width),
                      [](presentation::StrokeEdit e) { return create_stroke_edit_object(stroke_edit_record(e)); });
      });
}

PyObject* presentation_set_shape_adjust(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_shape_adjust", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto target = shape_target(object, a);
        if (!target) return nullptr;
        PyObject* given = argument(a, "adjustments");
        if (!PyDict_Check(given)) {
          refuse_argument(given, "dict", "adjustments");
          return nullptr;
        }
        presentation::AdjustValueMap adjustments;
        const bool read = for_each_dict_item(given, [&](PyObject* key, PyObject* value) {
          auto name = convert_str(key, "adjustments");
          if (!name) return false;
          auto number = convert_f64(value, "adjustments");
          if (!number) return false;
          adjustments[std::move(*name)] = *number;
          return true;
        });
        if (!read) return nullptr;
        return finish(deck_of(object).set_shape_adjust(target->slide, target->shape, adjustments),
                      [](presentation::AdjustEdit e) { return create_adjust_edit_object(adjust_edit_record(e)); });
      });
}

PyObject* presentation_remove_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "remove_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    return finish(deck_of(object).remove_shape(target->slide, target->shape), shape_edit_object);
  });
}

PyObject* presentation_move_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "move_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    auto at = int_arguments<2>(a, {"x", "y"});
    if (!at) return nullptr;
    return finish(deck_of(object).move_shape(target->slide, target->shape, (*at)[0], (*at)[1]), transform_edit_object);
  });
}

PyObject* presentation_resize_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "resize_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    auto size = int_arguments<2>(a, {"width", "height"});
    if (!size) return nullptr;
    return finish(deck_of(object).resize_shape(target->slide, target->shape, (*size)[0], (*size)[1]),
                  transform_edit_object);
  });
}

PyObject* presentation_set_shape_rect(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_shape_rect", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto target = shape_target(object, a);
        if (!target) return nullptr;
        auto box = int_arguments<4>(a, {"x", "y", "width", "height"});
        if (!box) return nullptr;
        const presentation::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
        return finish(deck_of(object).set_shape_rect(target->slide, target->shape, rect), transform_edit_object);
      });
}

// ---- text -----------------------------------------------------------------

PyObject* presentation_insert_text(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "insert_text", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto story = convert_str(a.get(0), "story_id");
    if (!story) return nullptr;
    auto index = convert_u32(a.get(1), "index");
    if (!index) return nullptr;
    auto text = convert_str(a.get(2), "text");
    if (!text) return nullptr;
    auto style = style_arguments(a);
    if (!style) return nullptr;
    return finish(deck_of(object).insert_text(*story, *index, *text, *style), text_edit_object);
  });
}

PyObject* presentation_delete_text(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "delete_text", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto story = convert_str(a.get(0), "story_id");
    if (!story) return nullptr;
    auto start = convert_u32(a.get(1), "start");
    if (!start) return nullptr;
    auto end = convert_u32(a.get(2), "end");
    if (!end) return nullptr;
    return finish(deck_of(object).delete_text(*story, *start, *end), text_edit_object);
  });
}

PyObject* presentation_format_text(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "format_text", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto story = convert_str(a.get(0), "story_id");
    if (!story) return nullptr;
    auto start = convert_u32(a.get(1), "start");
    if (!start) return nullptr;
    auto end = convert_u32(a.get(2), "end");
    if (!end) return nullptr;
    auto style = style_arguments(a);
    if (!style) return nullptr;
    return finish(deck_of(object).format_text(*story, *start, *end, *style), text_edit_object);
  });
}

PyObject* presentation_insert_paragraph_break(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "insert_paragraph_break", args, kwargs,
                     [](PresentationObject& object, CallArguments& a) -> PyObject* {
                       auto story = convert_str(a.get(0), "story_id");
                       if (!story) return nullptr;
                       auto index = convert_u32(a.get(1), "index");
                       if (!index) return nullptr;
                       return finish(deck_of(object).insert_paragraph_break(*story, *index), text_edit_object);
                     });
}

// ---- comments -------------------------------------------------------------

namespace {

std::optional<presentation::CommentAuthorship> authorship_arguments(const CallArguments& a) {
  auto author = convert_str(argument(a, "author"), "author");
  if (!author) return std::nullopt;
  auto initials = str_or_empty(argument(a, "initials"), "initials");
  if (!initials) return std::nullopt;
  auto created = convert_str(argument(a, "created"), "created");
  if (!created) return std::nullopt;
  return presentation::CommentAuthorship{std::move(*author), std::move(*initials), std::move(*created)};
}

// An omitted coordinate is 0.
std::optional<std::int64_t> coordinate(PyObject* value, std::string_view parameter) {
  if (value == nullptr) return 0;
  return convert_i64(value, parameter);
}

}  // namespace

PyObject* presentation_add_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_comment", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto text = convert_str(argument(a, "text"), "text");
    if (!text) return nullptr;
    auto by = authorship_arguments(a);
    if (!by) return nullptr;
    auto x = coordinate(argument(a, "x"), "x");
    if (!x) return nullptr;
    auto y = coordinate(argument(a, "y"), "y");
    if (!y) return nullptr;
    return finish(deck_of(object).add_comment(*slide, *text, *by, *x, *y), comment_edit_object);
  });
}

PyObject* presentation_reply_to_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "reply_to_comment", args, kwargs,
                     [](PresentationObject& object, CallArguments& a) -> PyObject* {
                       auto comment = convert_str(a.get(0), "comment_id");
                       if (!comment) return nullptr;
                       auto text = convert_str(argument(a, "text"), "text");
                       if (!text) return nullptr;
                       auto by = authorship_arguments(a);
                       if (!by) return nullptr;
                       return finish(deck_of(object).reply_to_comment(*comment, *text, *by), comment_edit_object);
                     });
}

PyObject* presentation_set_comment_status(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "set_comment_status", args, kwargs,
                     [](PresentationObject& object, CallArguments& a) -> PyObject* {
                       auto comment = convert_str(a.get(0), "comment_id");
                       if (!comment) return nullptr;
                       std::optional<bool> resolved = true;
                       if (a.get(1) != nullptr) resolved = convert_bool(a.get(1), "resolved");
                       if (!resolved) return nullptr;
                       return finish(deck_of(object).set_comment_status(*comment, *resolved), comment_edit_object);
                     });
}

PyObject* presentation_remove_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "remove_comment", args, kwargs,
                     [](PresentationObject& object, CallArguments& a) -> PyObject* {
                       auto comment = convert_str(a.get(0), "comment_id");
                       if (!comment) return nullptr;
                       return finish(deck_of(object).remove_comment(*comment), comment_edit_object);
                     });
}

PyObject* presentation_set_comment_flavor(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_comment_flavor", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto flavor = convert_str(a.get(0), "flavor");
        if (!flavor) return nullptr;
        return finish(deck_of(object).set_comment_flavor(*flavor), [](presentation::CommentFlavor in_force) {
          return new_str(in_force == presentation::CommentFlavor::modern ? "modern" : "legacy");
        });
      });
}

}  // namespace velmora::python

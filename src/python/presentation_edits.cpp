// The direct edits and comment methods of `Presentation`, and the pieces the
// method bodies share.
#include "edit/comment_edits.hpp"
#include "edit/paragraph_edits.hpp"
#include "edit/shape_creation.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "json/quote.hpp"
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

std::optional<std::size_t> resolve_slide_index(PresentationObject& self, PyObject* slide) {
  edit::SlideArgument argument;
  if (Py_IS_TYPE(slide, &PyBool_Type)) {
    argument.kind = edit::SlideArgument::Kind::boolean;
  } else if (PyUnicode_Check(slide)) {
    auto id = convert_str(slide, "slide");
    if (!id) return std::nullopt;
    argument.kind = edit::SlideArgument::Kind::id;
    argument.id = std::move(*id);
  } else if (PyLong_Check(slide)) {
    argument.kind = edit::SlideArgument::Kind::integer;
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
  auto index = edit::resolve_slide_argument(session_of(self), argument);
  if (index) return *index;
  using Kind = edit::SlideArgumentError::Kind;
  switch (index.error().kind) {
    case Kind::type:
      raise_exception(ExceptionClass::TypeError, index.error().message);
      break;
    case Kind::key:
      raise_exception(ExceptionClass::KeyError, index.error().message);
      break;
    case Kind::index:
      raise_exception(ExceptionClass::IndexError, index.error().message);
      break;
    case Kind::deck:
      engine_error_to_pyerr(std::move(index.error().deck));
      break;
  }
  return std::nullopt;
}

std::optional<std::string> resolve_slide_for_edit(PresentationObject& self, PyObject* slide) {
  if (PyUnicode_Check(slide)) return convert_str(slide, "slide");
  const auto index = resolve_slide_index(self, slide);
  if (!index) return std::nullopt;
  auto ids = edit::read_slide_list(session_of(self));
  if (!ids) {
    engine_error_to_pyerr(std::move(ids.error()));
    return std::nullopt;
  }
  return std::move((*ids)[*index]);
}

namespace {

edit::EditOrigin origin_of(PresentationObject& self) { return self.state->origin; }

// The run style arguments, converted in signature order.
std::optional<pptx::view::TextStyle> style_arguments(const CallArguments& a) {
  pptx::view::TextStyle style;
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

edit::TextStylePatch patch_of(const pptx::view::TextStyle& s) {
  edit::TextStylePatch patch;
  patch.bold = s.bold;
  patch.italic = s.italic;
  patch.fontSizePt = s.fontSizePt;
  patch.color = s.color;
  patch.fontFamily = s.fontFamily;
  patch.underline = s.underline;
  return patch;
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

PyObject* slide_edit_object(edit::SlideEdit e) { return create_slide_edit_object(slide_edit_record(e)); }
PyObject* shape_edit_object(edit::ShapeEdit e) { return create_shape_edit_object(shape_edit_record(e)); }
PyObject* transform_edit_object(edit::TransformEdit e) {
  return create_transform_edit_object(transform_edit_record(e));
}
PyObject* text_edit_object(edit::TextEdit e) { return create_text_edit_object(text_edit_record(e)); }
PyObject* comment_edit_object(edit::CommentEdit e) { return create_comment_edit_object(comment_edit_record(e)); }

// The slide and the shape id that every shape edit starts with.
struct ShapeTarget {
  std::string slide;
  std::string shape;
};

std::optional<ShapeTarget> shape_target(PresentationObject& self, const CallArguments& a) {
  auto slide = resolve_slide_for_edit(self, a.get(0));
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
    return finish_edit(object, edit::edit_insert_slide(session_of(object), origin_of(object), *index, *layout),
                       slide_edit_object);
  });
}

PyObject* presentation_delete_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "delete_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = resolve_slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    return finish_edit(object, edit::edit_delete_slide(session_of(object), origin_of(object), *slide),
                       slide_edit_object);
  });
}

PyObject* presentation_move_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "move_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto index = convert_u32(a.get(1), "index");
    if (!index) return nullptr;
    auto slide = resolve_slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    return finish_edit(object, edit::edit_move_slide(session_of(object), origin_of(object), *slide, *index),
                       slide_edit_object);
  });
}

// ---- shapes ---------------------------------------------------------------

PyObject* presentation_add_text_box(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_text_box", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = resolve_slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto box = int_arguments<4>(a, {"x", "y", "width", "height"});
    if (!box) return nullptr;
    auto text = str_or_empty(argument(a, "text"), "text");
    if (!text) return nullptr;
    auto name = convert_optional(argument(a, "name"), "name", convert_str);
    if (!name) return nullptr;
    auto style = style_arguments(a);
    if (!style) return nullptr;
    const edit::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
    return finish_edit(
        object, edit::edit_add_text_box(session_of(object), origin_of(object), *slide, rect, *text, *name, *style),
        shape_edit_object);
  });
}

PyObject* presentation_add_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = resolve_slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto geometry = convert_str(argument(a, "geometry"), "geometry");
    if (!geometry) return nullptr;
    auto box = int_arguments<4>(a, {"x", "y", "width", "height"});
    if (!box) return nullptr;
    auto fill = convert_optional(argument(a, "fill"), "fill", convert_str);
    if (!fill) return nullptr;
    auto name = convert_optional(argument(a, "name"), "name", convert_str);
    if (!name) return nullptr;
    const edit::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
    return finish_edit(
        object, edit::edit_add_shape(session_of(object), origin_of(object), *slide, *geometry, rect, *fill, *name),
        shape_edit_object);
  });
}

PyObject* presentation_set_shape_fill(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_shape_fill", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto target = shape_target(object, a);
        if (!target) return nullptr;
        auto color = convert_optional(argument(a, "color"), "color", convert_str);
        if (!color) return nullptr;
        return finish_edit(
            object,
            edit::edit_set_shape_fill(session_of(object), origin_of(object), target->slide, target->shape, *color),
            [](edit::FillEdit e) { return create_fill_edit_object(fill_edit_record(e)); });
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
        return finish_edit(object,
                           edit::edit_set_shape_stroke(session_of(object), origin_of(object), target->slide,
                                                       target->shape, edit::StrokeArguments{*color, *width}),
                           [](edit::StrokeEdit e) { return create_stroke_edit_object(stroke_edit_record(e)); });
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
        pptx::model::AdjustValueMap adjustments;
        const bool read = for_each_dict_item(given, [&](PyObject* key, PyObject* value) {
          auto name = convert_str(key, "adjustments");
          if (!name) return false;
          auto number = convert_f64(value, "adjustments");
          if (!number) return false;
          adjustments[std::move(*name)] = *number;
          return true;
        });
        if (!read) return nullptr;
        return finish_edit(object,
                           edit::edit_set_shape_adjust(session_of(object), origin_of(object), target->slide,
                                                       target->shape, adjustments),
                           [](edit::AdjustEdit e) { return create_adjust_edit_object(adjust_edit_record(e)); });
      });
}

PyObject* presentation_remove_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "remove_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    return finish_edit(object,
                       edit::edit_remove_shape(session_of(object), origin_of(object), target->slide, target->shape),
                       shape_edit_object);
  });
}

PyObject* presentation_move_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "move_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    auto at = int_arguments<2>(a, {"x", "y"});
    if (!at) return nullptr;
    return finish_edit(
        object,
        edit::edit_move_shape(session_of(object), origin_of(object), target->slide, target->shape, (*at)[0], (*at)[1]),
        transform_edit_object);
  });
}

PyObject* presentation_resize_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "resize_shape", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto target = shape_target(object, a);
    if (!target) return nullptr;
    auto size = int_arguments<2>(a, {"width", "height"});
    if (!size) return nullptr;
    return finish_edit(object,
                       edit::edit_resize_shape(session_of(object), origin_of(object), target->slide, target->shape,
                                               (*size)[0], (*size)[1]),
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
        const edit::Rect rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
        return finish_edit(
            object,
            edit::edit_set_shape_rect(session_of(object), origin_of(object), target->slide, target->shape, rect),
            transform_edit_object);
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
    return finish_edit(object,
                       edit::edit_insert_text(session_of(object), origin_of(object), *story, *index, *text, *style),
                       text_edit_object);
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
    return finish_edit(object, edit::edit_delete_text(session_of(object), origin_of(object), *story, *start, *end),
                       text_edit_object);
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
    return finish_edit(
        object, edit::edit_format_text(session_of(object), origin_of(object), *story, *start, *end, patch_of(*style)),
        text_edit_object);
  });
}

PyObject* presentation_insert_paragraph_break(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "insert_paragraph_break", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto story = convert_str(a.get(0), "story_id");
        if (!story) return nullptr;
        auto index = convert_u32(a.get(1), "index");
        if (!index) return nullptr;
        return finish_edit(object,
                           edit::edit_insert_paragraph_break(session_of(object), origin_of(object), *story, *index),
                           text_edit_object);
      });
}

// ---- comments -------------------------------------------------------------

namespace {

std::optional<edit::CommentAuthorship> authorship_arguments(const CallArguments& a) {
  auto author = convert_str(argument(a, "author"), "author");
  if (!author) return std::nullopt;
  auto initials = str_or_empty(argument(a, "initials"), "initials");
  if (!initials) return std::nullopt;
  auto created = convert_str(argument(a, "created"), "created");
  if (!created) return std::nullopt;
  return edit::CommentAuthorship{std::move(*author), std::move(*initials), std::move(*created)};
}

// An omitted coordinate is 0.
std::optional<std::int64_t> coordinate(PyObject* value, std::string_view parameter) {
  if (value == nullptr) return 0;
  return convert_i64(value, parameter);
}

}  // namespace

PyObject* presentation_add_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "add_comment", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto slide = resolve_slide_for_edit(object, a.get(0));
    if (!slide) return nullptr;
    auto text = convert_str(argument(a, "text"), "text");
    if (!text) return nullptr;
    auto by = authorship_arguments(a);
    if (!by) return nullptr;
    auto x = coordinate(argument(a, "x"), "x");
    if (!x) return nullptr;
    auto y = coordinate(argument(a, "y"), "y");
    if (!y) return nullptr;
    return finish_edit(object,
                       edit::edit_add_comment(session_of(object), origin_of(object), *slide, *text, *by, *x, *y),
                       comment_edit_object);
  });
}

PyObject* presentation_reply_to_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "reply_to_comment", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto comment = convert_str(a.get(0), "comment_id");
        if (!comment) return nullptr;
        auto text = convert_str(argument(a, "text"), "text");
        if (!text) return nullptr;
        auto by = authorship_arguments(a);
        if (!by) return nullptr;
        return finish_edit(object,
                           edit::edit_reply_to_comment(session_of(object), origin_of(object), *comment, *text, *by),
                           comment_edit_object);
      });
}

PyObject* presentation_set_comment_status(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_comment_status", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto comment = convert_str(a.get(0), "comment_id");
        if (!comment) return nullptr;
        std::optional<bool> resolved = true;
        if (a.get(1) != nullptr) resolved = convert_bool(a.get(1), "resolved");
        if (!resolved) return nullptr;
        return finish_edit(object,
                           edit::edit_set_comment_status(session_of(object), origin_of(object), *comment, *resolved),
                           comment_edit_object);
      });
}

PyObject* presentation_remove_comment(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "remove_comment", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto comment = convert_str(a.get(0), "comment_id");
        if (!comment) return nullptr;
        return finish_edit(object, edit::edit_remove_comment(session_of(object), origin_of(object), *comment),
                           comment_edit_object);
      });
}

PyObject* presentation_set_comment_flavor(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(
      self, "set_comment_flavor", args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
        auto flavor = convert_str(a.get(0), "flavor");
        if (!flavor) return nullptr;
        if (*flavor != "legacy" && *flavor != "modern") {
          std::string message = "unknown comment flavor ";
          json::append_quoted(message, *flavor);
          message += "; expected \"legacy\" or \"modern\"";
          raise_exception(ExceptionClass::ValueError, message);
          return nullptr;
        }
        const auto wanted =
            *flavor == "modern" ? pptx::model::CommentFlavor::modern : pptx::model::CommentFlavor::legacy;
        return finish_edit(object, edit::edit_set_comment_flavor(session_of(object), origin_of(object), wanted),
                           [](pptx::model::CommentFlavor in_force) {
                             return new_str(in_force == pptx::model::CommentFlavor::modern ? "modern" : "legacy");
                           });
      });
}

}  // namespace velmora::python

// Fonts and rendering of `Presentation`: register a face, lay a slide out as
// a display list, paint it to PNG. The arguments are converted under the
// interpreter lock; the presentation's operation runs with it released.
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

// An argument with a default: the converted value, or the default when the
// caller left it out.
template <class T, class Converter>
std::optional<T> or_default(PyObject* value, std::string_view parameter, T fallback, Converter convert) {
  if (value == nullptr) return fallback;
  return convert(value, parameter);
}

}  // namespace

DisplayListRecord display_list_record(const presentation::DisplayList& list) {
  DisplayListRecord record;
  presentation::write_display_list_json(list, record.json);
  record.item_count = list.primitives.size();
  record.width = list.width;
  record.height = list.height;
  record.contract_version = list.contract_version;
  return record;
}

PyObject* presentation_register_font(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "register_font", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto family = convert_str(argument(a, "family"), "family");
    if (!family) return static_cast<PyObject*>(nullptr);
    if (!require_bytes(argument(a, "data"), "data")) return static_cast<PyObject*>(nullptr);
    const auto bold = or_default(argument(a, "bold"), "bold", false, convert_bool);
    if (!bold) return static_cast<PyObject*>(nullptr);
    const auto italic = or_default(argument(a, "italic"), "italic", false, convert_bool);
    if (!italic) return static_cast<PyObject*>(nullptr);
    const auto data = bytes_of(argument(a, "data"));
    presentation::Result<void> registered;
    {
      ReleasedLock unlocked;
      registered = deck_of(object).register_font(*family, data, *bold, *italic);
    }
    if (!registered) return engine_error_to_pyerr(std::move(registered.error()));
    Py_RETURN_NONE;
  });
}

PyObject* presentation_render_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    const auto slide = slide_argument(argument(a, "slide"));
    if (!slide) return static_cast<PyObject*>(nullptr);
    presentation::Result<presentation::DisplayList> list;
    {
      ReleasedLock unlocked;
      list = deck_of(object).render_slide(*slide);
    }
    return finish(std::move(list), [](const presentation::DisplayList& laid_out) {
      return create_display_list_object(display_list_record(laid_out));
    });
  });
}

PyObject* presentation_render_png(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_png", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    const auto scale = or_default(argument(a, "scale"), "scale", 1.0, convert_f64);
    if (!scale) return static_cast<PyObject*>(nullptr);
    const auto background = or_default(argument(a, "background"), "background", std::string("slide"), convert_str);
    if (!background) return static_cast<PyObject*>(nullptr);
    const auto slide = slide_argument(argument(a, "slide"));
    if (!slide) return static_cast<PyObject*>(nullptr);
    presentation::Result<presentation::RenderedPng> png;
    {
      ReleasedLock unlocked;
      png = deck_of(object).render_png(*slide, *scale, *background);
    }
    return finish(std::move(png), [](presentation::RenderedPng painted) {
      return create_png_object(
          PngRecord{std::move(painted.bytes), painted.width, painted.height, painted.skipped_images});
    });
  });
}

}  // namespace velmora::python

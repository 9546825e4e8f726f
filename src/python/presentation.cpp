#include "python/presentation.hpp"

#include <stdexcept>
#include <string>

#include "python/frame.hpp"

namespace velmora::python {

namespace {

// The methods of `Presentation` that exist, in class order, one line each:
//   {"slide", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(presentation_slide))},
const std::vector<MethodBinding> presentation_bindings = {};

}  // namespace

std::vector<PyMethodDef> build_method_table(std::span<const MethodBinding> bindings) {
  std::vector<PyMethodDef> table;
  for (const MethodBinding& binding : bindings) {
    const MethodEntry* entry = find_presentation_method(binding.name);
    if (entry == nullptr) throw std::logic_error("no signature for Presentation." + std::string(binding.name));
    const CallSignature& signature = signature_of("Presentation", entry->docstring);
    int flags = signature.parameters.empty() && !entry->is_static ? METH_NOARGS : METH_VARARGS | METH_KEYWORDS;
    if (entry->is_static) flags |= METH_STATIC;
    // The names and docstrings are literals of the signature table, so
    // they outlive the type.
    table.push_back({entry->name.data(), binding.function, flags, entry->docstring.data()});
  }
  table.push_back({nullptr, nullptr, 0, nullptr});
  return table;
}

PyMethodDef* presentation_method_table() {
  static std::vector<PyMethodDef> table = build_method_table(presentation_bindings);
  return table.size() > 1 ? table.data() : nullptr;
}

}  // namespace velmora::python

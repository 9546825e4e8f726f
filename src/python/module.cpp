// The extension module _velmora_pptx: multi-phase initialisation whose exec
// step fills the module.
#include <Python.h>

namespace {

int exec_module_slot(PyObject* module) {
    if (PyModule_AddStringConstant(module, "__version__", "0.2.0") < 0) return -1;
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module_slot)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_velmora_pptx", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__velmora_pptx() { return PyModuleDef_Init(&module_def); }

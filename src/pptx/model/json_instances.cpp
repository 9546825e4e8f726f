// The one instantiation of the slide and shape-tree JSON entry points declared
// in json_instances.hpp.
#include "pptx/model/json_instances.hpp"

VELMORA_PPTX_MODEL_JSON_ENTRY_POINTS(template);

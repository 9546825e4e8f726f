#pragma once
// The member names of slide and shape records, each made once: every entry a
// writer adds shares its key instead of copying it, and a reader looks a
// member up by the hash the name keeps instead of hashing it again.
#include "crdt/block.hpp"

namespace velmora::edit {

struct RecordKeys {
  crdt::SharedString id = crdt::make_shared_string("id");
  crdt::SharedString sourceId = crdt::make_shared_string("sourceId");
  crdt::SharedString name = crdt::make_shared_string("name");
  crdt::SharedString x = crdt::make_shared_string("x");
  crdt::SharedString y = crdt::make_shared_string("y");
  crdt::SharedString width = crdt::make_shared_string("width");
  crdt::SharedString height = crdt::make_shared_string("height");
  crdt::SharedString rotationDeg = crdt::make_shared_string("rotationDeg");
  crdt::SharedString flipH = crdt::make_shared_string("flipH");
  crdt::SharedString flipV = crdt::make_shared_string("flipV");
  crdt::SharedString hidden = crdt::make_shared_string("hidden");
  crdt::SharedString placeholderJson = crdt::make_shared_string("placeholderJson");
  crdt::SharedString kind = crdt::make_shared_string("kind");
  crdt::SharedString geometry = crdt::make_shared_string("geometry");
  crdt::SharedString hasPresetGeometry = crdt::make_shared_string("hasPresetGeometry");
  crdt::SharedString adjustValuesJson = crdt::make_shared_string("adjustValuesJson");
  crdt::SharedString fillJson = crdt::make_shared_string("fillJson");
  crdt::SharedString outlineJson = crdt::make_shared_string("outlineJson");
  crdt::SharedString blipEffectsJson = crdt::make_shared_string("blipEffectsJson");
  crdt::SharedString mediaPartPath = crdt::make_shared_string("mediaPartPath");
  crdt::SharedString graphicJson = crdt::make_shared_string("graphicJson");
  crdt::SharedString pendingMediaBase64 = crdt::make_shared_string("pendingMediaBase64");
  crdt::SharedString pendingMediaContentType = crdt::make_shared_string("pendingMediaContentType");
  crdt::SharedString textStories = crdt::make_shared_string("textStories");
  crdt::SharedString children = crdt::make_shared_string("children");
  crdt::SharedString sourcePartPath = crdt::make_shared_string("sourcePartPath");
  crdt::SharedString layoutPartPath = crdt::make_shared_string("layoutPartPath");
  crdt::SharedString notes = crdt::make_shared_string("notes");
  crdt::SharedString shapes = crdt::make_shared_string("shapes");
};

// Made during static initialization; read only once running.
extern const RecordKeys kRecordKeys;

}  // namespace velmora::edit

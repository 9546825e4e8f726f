#pragma once
// The collaborative document engine.

#include "crdt/any.hpp"
#include "crdt/bytes.hpp"
#include "crdt/commit.hpp"
#include "crdt/doc.hpp"
#include "crdt/error.hpp"
#include "crdt/id_set.hpp"
#include "crdt/integrate.hpp"
#include "crdt/item.hpp"
#include "crdt/types.hpp"
#include "crdt/update.hpp"

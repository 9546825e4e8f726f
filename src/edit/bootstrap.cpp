#include "edit/bootstrap.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "drawingml/geometry/adjust_values.hpp"
#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/record_keys.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "edit/story.hpp"
#include "json/record.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/queries.hpp"

namespace velmora::edit {

namespace {

using crdt::AnyValue;
namespace model = pptx::model;

// Turns the engine's Result into the deck's.
template <class T>
DeckResult<T> deck(crdt::Result<T> r) {
  if (!r) return std::unexpected(engine_error(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// The text writer asks for room for the worst case of a short string (six
// bytes a character) before it writes one; this much beyond the expected size
// keeps those requests from doubling the buffer near its end.
constexpr std::size_t kTextRoomSlack = 2048;

// The package text, in a buffer sized first: the text stays in the document,
// where a doubled buffer's slack would stay with it.
std::string package_text(const model::PptxPackage& package) {
  std::string text;
  text.reserve(model::package_json_length(package) + kTextRoomSlack);
  model::write_package_json(package, text);
  return text;
}

DeckResult<void> write_common(crdt::SharedMap& record, crdt::WriteTransaction& txn, const std::string& id,
                              const model::ShapeCommon& common) {
  const model::ShapeTransform& t = common.transform;
  const RecordKeys& k = kRecordKeys;
  VELMORA_TRY(deck(record.insert_str(txn, k.id, id)));
  VELMORA_TRY(deck(record.insert_number(txn, k.sourceId, common.id)));
  VELMORA_TRY(deck(record.insert_str(txn, k.name, common.name)));
  VELMORA_TRY(deck(record.insert_number(txn, k.x, static_cast<double>(t.x))));
  VELMORA_TRY(deck(record.insert_number(txn, k.y, static_cast<double>(t.y))));
  VELMORA_TRY(deck(record.insert_number(txn, k.width, static_cast<double>(t.width))));
  VELMORA_TRY(deck(record.insert_number(txn, k.height, static_cast<double>(t.height))));
  VELMORA_TRY(deck(record.insert_number(txn, k.rotationDeg, t.rotationDeg)));
  VELMORA_TRY(deck(record.insert_bool(txn, k.flipH, t.flipH)));
  VELMORA_TRY(deck(record.insert_bool(txn, k.flipV, t.flipV)));
  if (common.hidden) VELMORA_TRY(deck(record.insert_bool(txn, k.hidden, true)));
  if (common.placeholder) {
    VELMORA_TRY(deck(record.insert_str(txn, k.placeholderJson, json::to_json(*common.placeholder))));
  }
  return {};
}

DeckResult<void> write_comments(crdt::WriteTransaction& txn, const model::PptxPackage& package,
                                const std::unordered_map<std::string, std::string>& slide_ids) {
  crdt::SharedMap comments = crdt::get_or_insert_map(txn, std::string(kCommentsRoot));
  const auto& list = package.comments;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const model::Comment& c = list[i];
    auto slide = slide_ids.find(c.slidePartPath);
    if (slide == slide_ids.end()) continue;
    const std::string id = comment_id(i, c.id);
    crdt::SharedMap record = VELMORA_TRY(deck(comments.insert_new_map(txn, id)));
    const model::CommentAuthor* author = nullptr;
    for (const model::CommentAuthor& a : package.commentAuthors) {
      if (a.id == c.authorId) {
        author = &a;
        break;
      }
    }
    VELMORA_TRY(deck(record.insert_str(txn, "id", id)));
    VELMORA_TRY(deck(record.insert_str(txn, "slideId", slide->second)));
    VELMORA_TRY(deck(record.insert_str(txn, "author", author ? author->name : "")));
    VELMORA_TRY(deck(record.insert_str(txn, "initials", author ? author->initials : "")));
    VELMORA_TRY(deck(record.insert_str(txn, "text", c.text)));
    if (c.created) VELMORA_TRY(deck(record.insert_str(txn, "created", *c.created)));
    VELMORA_TRY(deck(record.insert_number(txn, "x", static_cast<double>(c.xEmu))));
    VELMORA_TRY(deck(record.insert_number(txn, "y", static_cast<double>(c.yEmu))));
    if (c.parentId) {
      auto parent = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == *c.parentId; });
      if (parent != list.end()) {
        const auto k = static_cast<std::size_t>(parent - list.begin());
        VELMORA_TRY(deck(record.insert_str(txn, "parentId", comment_id(k, *c.parentId))));
      }
    }
    VELMORA_TRY(deck(record.insert_bool(txn, "resolved", c.status == "resolved")));
  }
  return {};
}

DeckResult<void> write_deck(crdt::WriteTransaction& txn, const model::PptxPackage& package, AnyValue fingerprint,
                            AnyValue package_json) {
  crdt::SharedMap meta = crdt::get_or_insert_map(txn, std::string(kMetaRoot));
  VELMORA_TRY(deck(meta.insert_number(txn, "schemaVersion", kSchemaVersion)));
  VELMORA_TRY(deck(meta.insert(txn, "fingerprint", std::move(fingerprint))));
  VELMORA_TRY(deck(meta.insert_number(txn, "widthEmu", static_cast<double>(package.presentation.widthEmu))));
  VELMORA_TRY(deck(meta.insert_number(txn, "heightEmu", static_cast<double>(package.presentation.heightEmu))));
  VELMORA_TRY(deck(meta.insert(txn, "packageJson", std::move(package_json))));
  const bool modern = package.commentFlavor == model::CommentFlavor::modern;
  VELMORA_TRY(deck(meta.insert_str(txn, "commentFlavor", modern ? "modern" : "legacy")));

  crdt::SharedArray order = crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot));
  crdt::SharedMap slides = crdt::get_or_insert_map(txn, std::string(kSlidesRoot));
  crdt::SharedMap shapes = crdt::get_or_insert_map(txn, std::string(kShapesRoot));
  crdt::SharedMap stories = crdt::get_or_insert_map(txn, std::string(kStoriesRoot));
  std::unordered_map<std::string, std::string> slide_ids;
  pptx::package::SlideChains chains(package);
  const auto& references = package.presentation.slides;
  for (std::size_t i = 0; i < package.slides.size() && i < references.size(); ++i) {
    const model::Slide& source = package.slides[i];
    const std::string id = slide_id(i, references[i].id);
    // Only comments look slides up by part.
    if (!package.comments.empty()) slide_ids.emplace(source.partPath, id);
    VELMORA_TRY(deck(order.push_back_str(txn, id)));
    crdt::SharedMap record = VELMORA_TRY(deck(slides.insert_new_map(txn, id)));
    const RecordKeys& k = kRecordKeys;
    VELMORA_TRY(deck(record.insert_str(txn, k.id, id)));
    VELMORA_TRY(deck(record.insert_str(txn, k.sourcePartPath, source.partPath)));
    if (source.layoutPartPath) VELMORA_TRY(deck(record.insert_str(txn, k.layoutPartPath, *source.layoutPartPath)));
    if (source.name) VELMORA_TRY(deck(record.insert_str(txn, k.name, *source.name)));
    if (!source.notes.empty()) VELMORA_TRY(deck(record.insert_str(txn, k.notes, source.notes)));
    crdt::SharedArray shape_order = VELMORA_TRY(deck(record.insert_new_array(txn, k.shapes)));
    // The slide's theme is made only when a run colour reads it.
    const RunTheme chain(
        [&]() -> const model::Theme& { return chains.resolve(source.partPath, source.layoutPartPath); });
    for (std::size_t j = 0; j < source.shapes.size(); ++j) {
      const std::string shape_id =
          VELMORA_TRY(write_shape_record(shapes, stories, txn, id, std::to_string(j), source.shapes[j], chain));
      VELMORA_TRY(deck(shape_order.push_back_str(txn, shape_id)));
    }
  }
  return write_comments(txn, package, slide_ids);
}

// Writes the deck in one transaction with the bootstrap origin.
DeckResult<void> write_bootstrap(crdt::Document& document, const model::PptxPackage& package, AnyValue fingerprint,
                                 AnyValue package_json) {
  auto txn = document.transact_mut(std::string(kOriginBootstrap));
  if (!txn) return std::unexpected(engine_error(txn.error()));
  return write_deck(*txn, package, std::move(fingerprint), std::move(package_json));
}

}  // namespace

bool accepted_schema_version(const crdt::SharedMap& meta) {
  const auto value = meta.get("schemaVersion");
  if (!value || !value->is_any()) return false;
  double v = 0;
  if (value->value.kind() == AnyValue::Kind::BigInt) {
    v = static_cast<double>(value->value.as_bigint());
  } else if (value->value.kind() == AnyValue::Kind::Number) {
    v = value->value.as_number();
  } else {
    return false;
  }
  return v == 1.0 || v == 2.0 || v == 2.1 || v == 2.2;
}

DeckResult<std::string> write_shape_record(crdt::SharedMap& shapes, crdt::SharedMap& stories,
                                           crdt::WriteTransaction& txn, const std::string& slide_id,
                                           const std::string& index_path, const model::ShapeNode& shape,
                                           const RunTheme& chain) {
  std::string id = source_shape_id(slide_id, index_path);  // returned: not const, so it moves out
  crdt::SharedMap record = VELMORA_TRY(deck(shapes.insert_new_map(txn, id)));
  VELMORA_TRY(write_common(record, txn, id, shape.common()));
  const RecordKeys& k = kRecordKeys;
  // The id lists, built as the values they are stored as.
  AnyValue::Array text_stories;
  AnyValue::Array children;
  if (const auto* s = std::get_if<model::Shape>(&shape.as_variant())) {
    VELMORA_TRY(deck(record.insert_str(txn, k.kind, "shape")));
    VELMORA_TRY(deck(record.insert_str(txn, k.geometry, s->geometry)));
    if (!s->hasPresetGeometry) VELMORA_TRY(deck(record.insert_bool(txn, k.hasPresetGeometry, false)));
    model::AdjustValueMap values = drawingml::default_adjust_values(s->geometry);
    for (const auto& [name, value] : s->adjustValues) values[name] = value;
    VELMORA_TRY(deck(write_adjust_values_json(record, txn, values)));
    VELMORA_TRY(deck(write_fill_json(record, txn, s->fill.get())));
    VELMORA_TRY(deck(write_outline_json(record, txn, s->outline.to_optional())));
    if (s->text) {
      text_stories.push_back(AnyValue::string(shape_story_id(id)));
      VELMORA_TRY(write_story_text(stories, txn, text_stories.back().as_string(), s->text->paragraphs, chain));
    }
  } else if (const auto* p = std::get_if<model::Picture>(&shape.as_variant())) {
    VELMORA_TRY(deck(record.insert_str(txn, k.kind, "picture")));
    VELMORA_TRY(deck(record.insert_str(txn, k.geometry, "rect")));
    VELMORA_TRY(deck(write_fill_json(record, txn, p->fill.get())));
    VELMORA_TRY(deck(write_outline_json(record, txn, p->outline.to_optional())));
    if (!p->effects.empty()) {
      VELMORA_TRY(deck(record.insert_str(txn, k.blipEffectsJson, json::to_json(p->effects))));
    }
    if (p->mediaPartPath) VELMORA_TRY(deck(record.insert_str(txn, k.mediaPartPath, *p->mediaPartPath)));
  } else if (const auto* g = std::get_if<model::GraphicFrame>(&shape.as_variant())) {
    VELMORA_TRY(deck(record.insert_str(txn, k.kind, "graphicFrame")));
    VELMORA_TRY(deck(record.insert_str(txn, k.geometry, "rect")));
    VELMORA_TRY(deck(record.insert_str(txn, k.graphicJson, json::to_json(g->data))));
    if (const auto* table = std::get_if<model::Table>(&g->data)) {
      for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const auto& cells = table->rows[r].cells;
        for (std::size_t c = 0; c < cells.size(); ++c) {
          text_stories.push_back(AnyValue::string(cell_story_id(id, r, c)));
          VELMORA_TRY(write_story_text(stories, txn, text_stories.back().as_string(), cells[c].text.paragraphs, chain));
        }
      }
    }
  } else if (const auto* group = std::get_if<model::GroupShape>(&shape.as_variant())) {
    VELMORA_TRY(deck(record.insert_str(txn, k.kind, "group")));
    VELMORA_TRY(deck(record.insert_str(txn, k.geometry, "group")));
    for (std::size_t k = 0; k < group->children.size(); ++k) {
      children.push_back(AnyValue::string(VELMORA_TRY(write_shape_record(
          shapes, stories, txn, slide_id, index_path + "." + std::to_string(k), group->children[k], chain))));
    }
  }
  VELMORA_TRY(deck(record.insert(txn, k.textStories, AnyValue::array(std::move(text_stories)))));
  VELMORA_TRY(deck(record.insert(txn, k.children, AnyValue::array(std::move(children)))));
  return id;
}

DeckResult<void> bootstrap_deck(crdt::Document& document, const model::PptxPackage& package,
                                std::string_view fingerprint) {
  return write_bootstrap(document, package, AnyValue::string(std::string(fingerprint)),
                         AnyValue::buffer(package_text(package)));
}

DeckResult<void> bootstrap_deck(crdt::Document& document, std::shared_ptr<const model::PptxPackage> package,
                                AnyValue fingerprint) {
  const model::PptxPackage& deck_package = *package;
  AnyValue text = AnyValue::deferred_buffer([package = std::move(package)] { return package_text(*package); });
  return write_bootstrap(document, deck_package, std::move(fingerprint), std::move(text));
}

namespace {

// True when the stored text, which bootstrap_deck wrote from `package` in
// this same open (check_opened_deck's precondition: nothing else has written
// to the document since), reads back as an equal package: every number in it
// reads back (see model::numbers_read_back). Comparing the stored text with
// the text `package` writes would compare that text with itself, so it is not
// done; with a number that does not read back the text holds a null where a
// number belongs and the stored text is decoded instead, failing as it would
// on load. The shapes' own texts hold no series list, so with a NaN in one
// of those lists they, too, hold only finite numbers.
bool written_text_reads_back(const model::PptxPackage& package) { return model::numbers_read_back(package); }

// The ids of a shape tree, viewed where the snapshot holds them.
void add_tree_ids(const std::vector<ShapeSnapshot>& tree, std::unordered_set<std::string_view>& ids) {
  for (const ShapeSnapshot& shape : tree) {
    ids.insert(shape.id);
    add_tree_ids(shape.children, ids);
  }
}

// The checks that follow the read of the snapshot: every story's marks and,
// with the ids the slides list (none for a deck just opened, which lists
// every record it holds), no shape record left unlisted.
DeckResult<void> check_deck_records(const crdt::BlockStore& store, const std::unordered_set<std::string_view>* listed) {
  VELMORA_TRY(check_every_story(store));
  if (listed) {
    VELMORA_TRY(check_unlisted_shapes(VELMORA_TRY(get_root_map(store, kShapesRoot)),
                                      [&](std::string_view id) { return listed->contains(id); }));
  }
  return {};
}

// load_deck_meta's checks. With `opened` (the package the document was just
// written from) and no `package`, the decoded package is compared with it
// and, when equal, dropped before the snapshot is read against `opened`,
// which reads the same (the stored text is the text `opened` wrote moments
// before, so when it reads back the equality holds without decoding it); the
// snapshot is read with every check but each slide, shape and story of it is
// dropped once read.
// Opening so holds little beside the document and its package.
DeckResult<LoadedDeck> check_deck(const crdt::Document& document, const model::PptxPackage* package,
                                  const model::PptxPackage* opened) {
  auto txn = document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  const crdt::BlockStore& store = txn->store();
  const crdt::SharedValue data = VELMORA_TRY(checked_package_data(store));
  LoadedDeck loaded;
  const bool reads_back = !package && opened && written_text_reads_back(*opened);
  if (reads_back) {
    if (auto paired = model::check_slide_pairing(*opened); !paired) return invalid_deck_state(paired.error().display());
    if (auto names = model::check_part_names(*opened); !names) return invalid_deck_state(names.error().display());
    package = opened;
  }
  if (!package) {
    auto parsed = model::parse_package_json(data.value.as_buffer());
    if (!parsed) return invalid_deck_state(parsed.error().display());
    if (opened && *parsed == *opened) {
      package = opened;
    } else {
      loaded.package = std::move(*parsed);
      package = &*loaded.package;
    }
  }
  loaded.snapshot = VELMORA_TRY(opened ? check_deck_snapshot_in(store, *package, reads_back)
                                       : read_deck_snapshot_in(store, *package));
  VELMORA_TRY(check_dimensions(loaded.snapshot.widthEmu, loaded.snapshot.heightEmu));
  if (opened) {
    loaded = LoadedDeck{};
    VELMORA_TRY(check_deck_records(store, nullptr));
    return loaded;
  }
  std::unordered_set<std::string_view> listed;
  for (const auto& slide : loaded.snapshot.slides) add_tree_ids(slide.shapes, listed);
  VELMORA_TRY(check_deck_records(store, &listed));
  return loaded;
}

}  // namespace

DeckResult<crdt::SharedValue> checked_package_data(const crdt::BlockStore& store) {
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  if (!accepted_schema_version(meta)) return invalid_deck_state("unsupported deck schema version");
  const auto fingerprint = meta.get("fingerprint");
  if (!fingerprint || !fingerprint->is_any() || fingerprint->value.kind() != AnyValue::Kind::String) {
    return invalid_deck_state("missing fingerprint");
  }
  auto data = meta.get("packageJson");
  if (!data || !data->is_any() || data->value.kind() != AnyValue::Kind::Buffer) {
    return invalid_deck_state("missing package data");
  }
  return std::move(*data);
}

DeckResult<void> check_dimensions(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return invalid_deck_state("slide dimensions must be positive");
  return {};
}

DeckResult<void> check_every_story(const crdt::BlockStore& store) {
  const crdt::SharedMap stories = VELMORA_TRY(get_root_map(store, kStoriesRoot));
  DeckResult<void> marks;
  stories.for_each_entry([&](std::string_view id, const crdt::SharedValue& value) {
    if (value.kind != crdt::SharedValue::Kind::Text || !value.branch) {
      marks = std::unexpected(story_not_text_error(id));
    } else {
      marks = check_story_marks(crdt::SharedText(value.branch), id);
    }
    return marks.has_value();
  });
  return marks;
}

DeckResult<LoadedDeck> load_deck_meta(const crdt::Document& document, const model::PptxPackage* package) {
  return check_deck(document, package, nullptr);
}

DeckResult<SharedDeckSnapshot> load_session_deck(const DeckSession& session) {
  if (!session.package) return SharedDeckSnapshot::of(VELMORA_TRY(load_deck_meta(session.document, nullptr)).snapshot);
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  const crdt::BlockStore& store = txn->store();
  VELMORA_TRY(checked_package_data(store));
  SharedDeckSnapshot deck = VELMORA_TRY(read_session_deck_shared(session));
  VELMORA_TRY(check_dimensions(deck.widthEmu, deck.heightEmu));
  std::unordered_set<std::string_view> listed;
  for (const SharedSlideSnapshot& slide : deck.slides) add_tree_ids(slide->shapes, listed);
  VELMORA_TRY(check_deck_records(store, &listed));
  return deck;
}

DeckResult<void> check_opened_deck(const crdt::Document& document, const model::PptxPackage& package) {
  VELMORA_TRY(check_deck(document, nullptr, &package));
  return {};
}

}  // namespace velmora::edit

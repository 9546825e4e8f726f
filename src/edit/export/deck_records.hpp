#pragma once
// What the structured walk reads of a deck, from one of two places: the
// records of a session's collaborative document, read record by record under
// the walk's read transaction, or the plain snapshot an unedited package
// opens as. A package export's session would be private to the call and
// unedited, so its records are exactly that snapshot: the walk reads them
// there, without writing the package into a document and reading it back.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/reader.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::edit::structured {

// The members of a slide record the walk looks at before it reads the record.
struct SlideFacts {
  std::optional<std::string> sourcePartPath;
  std::optional<std::string> notes;  // the record's own notes text
};

// A shape record's own members (no stories, children or graphic read into
// them), with the present ids of its stories and children.
struct ShapeRecord {
  const ShapeSnapshot* shape = nullptr;
  std::unique_ptr<const ShapeSnapshot> owned;  // when read from a document
  std::vector<std::string> storyIds;
  std::vector<std::string> childIds;
};

// A graphic frame's data: its stored JSON text, or the data already read;
// `textBytes` is the length of that text either way.
struct GraphicRecord {
  std::uint64_t textBytes = 0;
  std::string text;
  const pptx::model::GraphicFrameData* data = nullptr;
};

class DeckRecords {
 public:
  DeckRecords() = default;
  DeckRecords(DeckRecords&&) = default;
  DeckRecords& operator=(DeckRecords&&) = default;
  virtual ~DeckRecords() = default;
  // The slide order's live ids (see live_ids).
  virtual std::vector<std::string> slide_order() const = 0;
  // None when the id names no slide record.
  virtual std::optional<SlideFacts> slide(const std::string& slide_id) const = 0;
  virtual DeckResult<SlideRecord> slide_record(const std::string& slide_id) const = 0;
  // The record's notes text, else the notes of its source slide, else empty.
  virtual std::string notes_text(const std::string& slide_id) const = 0;
  virtual bool comments_pending_source() const = 0;
  // The comment ids with their slide ids, in listing order. A document's
  // shape, story and comment roots are looked up after the listing is read.
  virtual DeckResult<std::vector<std::pair<std::string, std::string>>> comments() = 0;
  virtual DeckResult<CommentSnapshot> comment(const std::string& comment_id) const = 0;
  // Starts reading the shapes of a slide, whose chain resolves the colours
  // of records read from a document.
  void start_slide(const pptx::model::Theme& chain);
  // A shape record of the slide, read once until the next slide starts (a
  // group may list one shape many times, and each listing would read the
  // same record); it stays in place until then.
  DeckResult<const ShapeRecord*> shape(const std::string& shape_id);
  virtual DeckResult<std::optional<GraphicRecord>> graphic(const std::string& shape_id) const = 0;
  // The story's length in UTF-16 units, known before its text is read.
  virtual DeckResult<std::uint64_t> story_length(const std::string& story_id) const = 0;
  // The story: read into `holder`, or the one the records keep.
  virtual DeckResult<const StorySnapshot*> story(const std::string& story_id,
                                                 std::optional<StorySnapshot>& holder) const = 0;

 protected:
  virtual DeckResult<ShapeRecord> read_shape(const std::string& shape_id, const pptx::model::Theme& chain) const = 0;

 private:
  const pptx::model::Theme* chain_ = nullptr;
  // The slide's records read, by shape id (nodes: their addresses stay).
  std::unordered_map<std::string, ShapeRecord> shapes_read_;
};

// The records of a document, read inside a transaction the caller holds.
class DocumentRecords final : public DeckRecords {
 public:
  // Looks up the slide order, the slides root and the meta root.
  static DeckResult<DocumentRecords> open(const crdt::BlockStore& store, const pptx::model::PptxPackage& package);

  std::vector<std::string> slide_order() const override;
  std::optional<SlideFacts> slide(const std::string& slide_id) const override;
  DeckResult<SlideRecord> slide_record(const std::string& slide_id) const override;
  std::string notes_text(const std::string& slide_id) const override;
  bool comments_pending_source() const override;
  DeckResult<std::vector<std::pair<std::string, std::string>>> comments() override;
  DeckResult<CommentSnapshot> comment(const std::string& comment_id) const override;
  DeckResult<std::optional<GraphicRecord>> graphic(const std::string& shape_id) const override;
  DeckResult<std::uint64_t> story_length(const std::string& story_id) const override;
  DeckResult<const StorySnapshot*> story(const std::string& story_id,
                                         std::optional<StorySnapshot>& holder) const override;

 private:
  DeckResult<ShapeRecord> read_shape(const std::string& shape_id, const pptx::model::Theme& chain) const override;
  DocumentRecords(const crdt::BlockStore& store, const pptx::model::PptxPackage& package)
      : store_(&store), package_(&package) {}

  const crdt::BlockStore* store_;
  const pptx::model::PptxPackage* package_;
  crdt::SharedArray order_;
  crdt::SharedMap meta_;
  SlideRoots roots_;
  crdt::SharedMap comments_;
};

// The records an unedited deck opened from the package reads as, kept as one
// plain snapshot.
class SnapshotRecords final : public DeckRecords {
 public:
  static DeckResult<SnapshotRecords> open(const pptx::model::PptxPackage& package);

  std::vector<std::string> slide_order() const override;
  std::optional<SlideFacts> slide(const std::string& slide_id) const override;
  DeckResult<SlideRecord> slide_record(const std::string& slide_id) const override;
  std::string notes_text(const std::string& slide_id) const override;
  bool comments_pending_source() const override { return false; }
  DeckResult<std::vector<std::pair<std::string, std::string>>> comments() override;
  DeckResult<CommentSnapshot> comment(const std::string& comment_id) const override;
  DeckResult<std::optional<GraphicRecord>> graphic(const std::string& shape_id) const override;
  DeckResult<std::uint64_t> story_length(const std::string& story_id) const override;
  DeckResult<const StorySnapshot*> story(const std::string& story_id,
                                         std::optional<StorySnapshot>& holder) const override;

 private:
  DeckResult<ShapeRecord> read_shape(const std::string& shape_id, const pptx::model::Theme& chain) const override;
  explicit SnapshotRecords(std::unique_ptr<DeckSnapshot> deck);
  void index_shapes(const std::vector<ShapeSnapshot>& shapes);
  DeckResult<const SlideSnapshot*> find_slide(const std::string& slide_id) const;
  DeckResult<const ShapeSnapshot*> find_shape(const std::string& shape_id) const;
  DeckResult<const StorySnapshot*> find_story(const std::string& story_id) const;

  std::unique_ptr<DeckSnapshot> deck_;  // the indexes point into it
  std::unordered_map<std::string_view, const SlideSnapshot*> slides_;
  std::unordered_map<std::string_view, const ShapeSnapshot*> shapes_;
  std::unordered_map<std::string_view, const StorySnapshot*> stories_;
  std::unordered_map<std::string_view, const CommentSnapshot*> comments_;
};

}  // namespace velmora::edit::structured

// The deck walk: slides in slide order with their provenance, the layout and
// master content they show, their shapes, notes and comments, every record
// admitted against the budgets; and the two ways into it.
#include <unordered_map>
#include <utility>

#include "edit/bootstrap.hpp"
#include "edit/digest.hpp"
#include "edit/export/contexts.hpp"
#include "edit/export/export.hpp"
#include "edit/records.hpp"
#include "edit/story.hpp"
#include "json/utf8.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/source.hpp"

namespace velmora::edit::structured {

namespace {

namespace model = pptx::model;

inline constexpr std::string_view kNotesRelationshipSuffix = "/officeDocument/2006/relationships/notesSlide";
// The truncation diagnostic and the comma before it.
inline constexpr std::uint64_t kTruncationReserve = 144;

enum class Visibility : std::uint8_t { shown, hidden, unknown };

struct SlideEntry {
  std::string id;
  std::optional<std::string> sourcePartPath;
  Visibility hidden = Visibility::shown;
};

using json::utf16_length;

const model::Slide* package_slide(const WalkState& state, const std::optional<std::string>& part) {
  return part ? state.index.package_slide(*part) : nullptr;
}

const std::vector<model::Relationship>* relationships_of(const model::PptxPackage& package,
                                                         const std::optional<std::string>& part) {
  if (!part) return nullptr;
  auto it = package.relationships.find(*part);
  return it == package.relationships.end() ? nullptr : &it->second;
}

void add_scope_diagnostics(WalkState& state, const std::vector<SlideEntry>& entries, bool notes_left_out,
                           bool comments_exist, bool comments_pending) {
  std::uint64_t hidden = 0, unknown = 0;
  bool with_source = false;
  for (const SlideEntry& entry : entries) {
    hidden += entry.hidden == Visibility::hidden ? 1 : 0;
    unknown += entry.hidden == Visibility::unknown ? 1 : 0;
    with_source = with_source || entry.sourcePartPath.has_value();
  }
  const CheckedExportOptions& o = state.options;
  if (hidden > 0 && !o.includeHiddenSlides)
    state.push(DiagnosticCode::hidden_content_excluded, DiagnosticSeverity::info, std::nullopt,
               std::to_string(hidden) + " hidden slide(s) were not exported; set includeHiddenSlides to export them.");
  if (unknown > 0)
    state.push(DiagnosticCode::visibility_unknown, DiagnosticSeverity::warning, std::nullopt,
               std::to_string(unknown) +
                   " slide(s) do not record whether they are hidden, so they are exported with hidden: null; open "
                   "the session with its source file to read their visibility.");
  if (notes_left_out)
    state.push(DiagnosticCode::stories_omitted, DiagnosticSeverity::info, std::nullopt,
               "Speaker notes are not included; set includeNotes to export them.");
  if (o.includeComments && comments_pending)
    state.push(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, std::nullopt,
               "This session holds no comments until it is opened with its source file.");
  else if (comments_exist && !o.includeComments)
    state.push(DiagnosticCode::stories_omitted, DiagnosticSeverity::info, std::nullopt,
               "Comments are not included; set includeComments to export them.");
  if (!o.includeFormatting)
    state.push(DiagnosticCode::formatting_omitted, DiagnosticSeverity::info, std::nullopt,
               "Formatting marks are not included.");
  if (state.parts.empty() && with_source)
    state.push(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, std::nullopt,
               "This session carries no source file bytes: source provenance, alternative-text titles and content "
               "the deck model does not represent are unavailable.");
}

std::uint64_t top_level_non_placeholders(const std::vector<model::ShapeNode>& shapes) {
  std::uint64_t n = 0;
  for (const model::ShapeNode& node : shapes) n += node.common().placeholder ? 0 : 1;
  return n;
}

void report_inherited_content(WalkState& state, const SlideContext& slide) {
  if (slide.models.slide != nullptr && !slide.models.slide->showMasterShapes) return;
  struct Inherited {
    const std::string* part;
    std::uint64_t count;
    std::string_view kind;
  };
  std::vector<Inherited> entries;
  const model::SlideLayout* layout = slide.models.layout;
  if (slide.models.master != nullptr && (layout == nullptr || layout->showMasterShapes))
    entries.push_back(
        {&slide.models.master->partPath, top_level_non_placeholders(slide.models.master->shapes), "master"});
  if (layout != nullptr) entries.push_back({&layout->partPath, top_level_non_placeholders(layout->shapes), "layout"});
  for (const Inherited& entry : entries) {
    if (entry.count == 0 || !state.reportedInheritedParts.insert(*entry.part).second) continue;
    std::optional<PptxAnchor> anchor;
    if (auto digest = state.part_sha256_hex(*entry.part)) anchor = SourcePartAnchor{*entry.part, *digest, {}};
    state.push(DiagnosticCode::inherited_content_omitted, DiagnosticSeverity::info, std::move(anchor),
               "The " + std::string(entry.kind) + " " + *entry.part + " draws " + std::to_string(entry.count) +
                   " shape(s) on the slides that use it; layout and master content is not exported.");
  }
}

void export_notes(WalkState& state, ExportSlide& slide, const SlideEntry& entry, const SlideContext& context) {
  const auto facts = state.records.slide(entry.id);
  if (!facts) return;
  std::uint64_t raw = 0;
  if (facts->notes) {
    raw = facts->notes->size();
  } else if (const model::Slide* source = package_slide(state, entry.sourcePartPath)) {
    raw = source->notes.size();
  }
  if (!state.fits(raw)) return;
  std::string text = state.records.notes_text(entry.id);
  const PptxAnchor anchor = NotesAnchor{entry.id, {0, utf16_length(text)}};
  const model::NotesSlideRef* notes_slide = nullptr;
  if (entry.sourcePartPath && state.package.source) {
    auto it = state.package.source->notesSlides.find(*entry.sourcePartPath);
    if (it != state.package.source->notesSlides.end()) notes_slide = &it->second;
  }
  if (!text.empty() && !state.stopped) {
    if (!state.visit()) return;
    ExportNotes notes{slide.id + ".notes", anchor, std::move(text), std::nullopt};
    if (notes_slide != nullptr) {
      if (auto digest = state.part_sha256_hex(notes_slide->partPath))
        notes.provenance = SourceProvenance{
            notes_slide->partPath, *digest, {}, context.source ? context.source->sldId : std::nullopt, std::nullopt};
    }
    if (!state.admit_fill(measured_size(notes), true)) return;
    slide.notes = std::move(notes);
    if (!state.onceCodes[static_cast<std::size_t>(DiagnosticCode::notes_structure_omitted)]) {
      state.onceCodes.set(static_cast<std::size_t>(DiagnosticCode::notes_structure_omitted));
      state.push(DiagnosticCode::notes_structure_omitted, DiagnosticSeverity::info, std::nullopt,
                 "Speaker notes are exported as plain text: their formatting, lists and notes-page layout are not.");
    }
  }
  if (notes_slide != nullptr && notes_slide->otherTextShapes > 0)
    state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, anchor,
               "The notes page holds " + std::to_string(notes_slide->otherTextShapes) +
                   " more text shape(s) that are not exported.");
}

DeckResult<void> export_comments(WalkState& state, ExportSlide& slide, const std::vector<std::string>& ids) {
  for (const std::string& comment_id : ids) {
    if (state.stopped) return {};
    const CommentSnapshot record = VELMORA_TRY(state.records.comment(comment_id));
    if (!state.visit()) return {};
    ExportComment comment{slide.id + ".c" + std::to_string(slide.comments.size()),
                          CommentAnchor{record.slideId, record.id, {0, utf16_length(record.text)}},
                          record.id,
                          record.author.empty() ? std::nullopt : std::optional<std::string>(record.author),
                          record.created,
                          record.parentId,
                          record.resolved,
                          record.text};
    if (!state.admit(measured_size(comment), !slide.comments.empty(), true)) return {};
    slide.comments.push_back(std::move(comment));
  }
  return {};
}

// The walk over the deck's records.
DeckResult<PptxStructuredContent> walk_records(DeckRecords& records, const model::PptxPackage& package,
                                               const CheckedExportOptions& options, AnchorScope scope,
                                               PartDigests known = {}) {
  WalkState state(options, package, records, std::move(known));

  std::vector<SlideEntry> entries;
  bool notes_left_out = false;
  for (std::string& id : records.slide_order()) {
    auto facts = records.slide(id);
    if (!facts) continue;
    SlideEntry entry{std::move(id), std::move(facts->sourcePartPath), Visibility::shown};
    const model::Slide* source = package_slide(state, entry.sourcePartPath);
    if (entry.sourcePartPath)
      entry.hidden = source == nullptr                ? Visibility::unknown
                     : source->hidden.value_or(false) ? Visibility::hidden
                                                      : Visibility::shown;
    if (!options.includeNotes && !notes_left_out) {
      const auto& notes = facts->notes;
      if (notes && !notes->empty()) {
        notes_left_out = true;
      } else if (entry.sourcePartPath) {
        if (!notes && source != nullptr && !source->notes.empty()) notes_left_out = true;
        if (const auto* rels = relationships_of(package, entry.sourcePartPath))
          for (const model::Relationship& rel : *rels)
            if (rel.relationshipType.ends_with(kNotesRelationshipSuffix)) notes_left_out = true;
      }
    }
    entries.push_back(std::move(entry));
  }
  const auto comments = VELMORA_TRY(records.comments());
  // The comment ids of each slide, in the order of the comment list.
  std::unordered_map<std::string, std::vector<std::string>> comments_by_slide;
  if (options.includeComments)
    for (const auto& [comment_id, slide_id] : comments) comments_by_slide[slide_id].push_back(comment_id);

  PptxStructuredContent content;
  content.anchorScope = scope;
  content.included = {options.includeHiddenSlides, options.includeHiddenShapes, options.includeNotes,
                      options.includeComments, options.includeFormatting};
  state.byteBudget = options.maxBytes > kTruncationReserve ? options.maxBytes - kTruncationReserve : 0;
  state.bytesUsed = measured_size(content);
  add_scope_diagnostics(state, entries, notes_left_out, !comments.empty(), records.comments_pending_source());

  for (std::size_t p = 0; p < entries.size(); ++p) {
    if (state.stopped) break;
    const SlideEntry& entry = entries[p];
    if (entry.hidden == Visibility::hidden && !options.includeHiddenSlides) continue;
    if (!state.visit()) continue;
    const SlideRecord record = VELMORA_TRY(records.slide_record(entry.id));

    SlideContext context;
    context.record = &record;
    context.slide.id = record.id;
    context.slide.sourcePartPath = record.sourcePartPath;
    context.models = pptx::style::resolve_layout_and_master(package, record.sourcePartPath, record.layoutPartPath);
    set_slide_relationships(context, relationships_of(package, record.sourcePartPath));
    ExportSlide slide;
    slide.id = "s" + std::to_string(p);
    slide.index = static_cast<std::uint32_t>(p);
    slide.anchor = SlideAnchor{entry.id};
    slide.name = record.name;
    if (entry.hidden != Visibility::unknown) slide.hidden = entry.hidden == Visibility::hidden;
    if (record.sourcePartPath && state.parts.contains(*record.sourcePartPath)) {
      std::optional<std::uint32_t> sld_id;
      for (const model::SlideReference& ref : package.presentation.slides)
        if (ref.partPath == *record.sourcePartPath) {
          sld_id = ref.id;
          break;
        }
      slide.provenance = SourceProvenance{*record.sourcePartPath, std::string(64, '0'), {}, sld_id, std::nullopt};
    }
    if (!state.admit(measured_size(slide), !content.slides.empty(), true)) break;
    if (slide.provenance) {
      slide.provenance->partSha256 = *state.part_sha256_hex(slide.provenance->part);
      context.source = SourcePartFacts{slide.provenance->part, slide.provenance->partSha256, slide.provenance->sldId};
    }
    content.slides.push_back(std::move(slide));
    ExportSlide& out = content.slides.back();
    report_inherited_content(state, context);

    ShapeContext shapes;
    shapes.parentExportId = out.id;
    if (record.sourcePartPath) shapes.deckIdPrefix = record.id + ":shape:";
    if (context.source && package.source) {
      auto it = package.source->slideShapeElements.find(context.source->part);
      if (it != package.source->slideShapeElements.end()) {
        shapes.unsupported = &it->second.otherRecords;
        shapes.entries = &it->second.shapeRecords;
      }
    }
    if (context.models.slide != nullptr) shapes.nodes = &context.models.slide->shapes;
    state.hiddenShapesOnSlide = 0;
    records.start_slide(record.chain);
    VELMORA_TRY(export_shapes(state, out.shapes, record.shapeIds, context, shapes, 0));
    if (state.hiddenShapesOnSlide > 0)
      state.push(DiagnosticCode::hidden_content_excluded, DiagnosticSeverity::info, out.anchor,
                 std::to_string(state.hiddenShapesOnSlide) +
                     " hidden shape(s) on this slide were not exported; set includeHiddenShapes to export them.");
    if (options.includeNotes && !state.stopped) export_notes(state, out, entry, context);
    if (auto listed = comments_by_slide.find(entry.id); listed != comments_by_slide.end())
      VELMORA_TRY(export_comments(state, out, listed->second));
  }
  if (state.stopped) {
    state.diagnostics.push_back(truncation_diagnostic());
    content.truncated = true;
  }
  content.diagnostics = std::move(state.diagnostics);
  return content;
}

}  // namespace

ExportDiagnostic truncation_diagnostic() {
  return {DiagnosticCode::truncated, DiagnosticSeverity::warning, std::nullopt,
          "The export stopped at its limits; content after this point is not included."};
}

DeckResult<PptxStructuredContent> walk_structured_export(const DeckSession& session,
                                                         const CheckedExportOptions& options, AnchorScope scope) {
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  DocumentRecords records = VELMORA_TRY(DocumentRecords::open(txn->store(), *session.package));
  return walk_records(records, *session.package, options, scope);
}

DeckResult<PptxStructuredContent> walk_package_snapshot(const model::PptxPackage& package,
                                                        const CheckedExportOptions& options, PartDigests known) {
  if (auto records = SnapshotRecords::open(package))
    return walk_records(*records, package, options, AnchorScope::snapshot, std::move(known));
  // The snapshot refuses a value somewhere (a size or position beyond what a
  // deck stores). A walk reads only the records it reaches, so the package
  // goes into a private document, read record by record like a deck opened
  // from it: it fails on such a value only where it meets it. The walk reads
  // no fingerprint.
  crdt::Document document(crdt::DocumentOptions::with_client(1));
  VELMORA_TRY(bootstrap_deck(document, package, ""));
  auto txn = document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  DocumentRecords records = VELMORA_TRY(DocumentRecords::open(txn->store(), package));
  return walk_records(records, package, options, AnchorScope::snapshot, std::move(known));
}

DeckResult<SessionExport> export_session_content(const DeckSession& session, const PptxExportOptions& options) {
  SessionExport out{version_token(session), ExportFailure{}};
  auto checked = validate_export_options(options);
  if (!checked) {
    out.outcome = std::move(checked.error());
    return out;
  }
  out.outcome = VELMORA_TRY(walk_structured_export(session, *checked, AnchorScope::session));
  return out;
}

DeckResult<ExportOutcome> export_package_bytes(std::span<const std::uint8_t> bytes, const PptxExportOptions& options) {
  auto checked = validate_export_options(options);
  if (!checked) return ExportOutcome(std::move(checked.error()));
  // Nothing of the package outlives this call, so it borrows the bytes. Every
  // slide and notes slide the walk may name is hashed as the load reads it,
  // instead of being inflated again for its digest. The walk names media
  // parts, charts and diagrams without reading them, reads only the
  // layouts, masters and themes its slides reach (through the snapshot's
  // colour chains and placeholder sources, and the walk's own layout and
  // master lookup), and of a theme only its name, colours and fonts, so the
  // load leaves the rest in the archive (still checked).
  PartDigests digests;
  const pptx::package::SlidePartReader hash = [&digests](std::string_view name, std::span<const std::uint8_t> content) {
    digests.try_emplace(std::string(name), sha256_hex(content));
  };
  constexpr pptx::package::LoadReach kWalkReach{.mediaContent = false,
                                                .charts = false,
                                                .diagramDrawings = false,
                                                .unusedLayouts = false,
                                                .unusedMasters = false,
                                                .unusedThemes = false,
                                                .themeFormats = false};
  auto package = pptx::package::load_pptx_package_borrowing(bytes, pptx::ParseLimits{}, hash, kWalkReach);
  if (!package) return deck_failure(DeckErrorKind::Parse, package.error().display());
  // The snapshot session would be unedited and seen by nobody else: its
  // records are the plain snapshot of the package, read where they stand.
  return ExportOutcome(VELMORA_TRY(walk_package_snapshot(*package, *checked, std::move(digests))));
}

}  // namespace velmora::edit::structured

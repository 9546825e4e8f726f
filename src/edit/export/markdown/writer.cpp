// The Markdown document: slides, shapes, notes and comments as blocks, each
// built in a reused scratch buffer after a cheap lower bound of its size was
// tested, then committed whole to the output or dropped at the byte limit
// (with its markers, so marker numbers stay dense).
#include <algorithm>
#include <array>
#include <set>

#include "edit/export/markdown/markdown.hpp"
#include "json/try.hpp"
#include "json/utf8.hpp"

namespace velmora::edit::structured {

namespace {

constexpr std::string_view kCapitalization = "Capitalization is rendered as authored.";
constexpr std::string_view kSchemeRefused = "Link targets whose scheme is not http, https or mailto are not linked.";
constexpr std::string_view kInternalLink = "Links within the presentation are rendered as plain text.";
constexpr std::string_view kLiteralMarker = "List markers Markdown cannot number are kept as literal text.";
constexpr std::string_view kTitleMarker = "List markers of title paragraphs are not rendered.";
constexpr std::string_view kHtmlUnresolved = "Unresolved list numbers are left out of HTML tables.";
constexpr std::string_view kBulletUnresolved = "Unresolved list numbers are rendered as bullets.";
constexpr std::uint32_t kMaxListIndent = 8;

// Byte length of the white space at the start of the text.
std::size_t leading_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(json::decode_utf8(text, next))) break;
    pos = next;
  }
  return pos;
}

// Byte offset just past the last character that is not white space.
std::size_t end_without_white_space(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_white_space(json::decode_utf8(text, pos))) end = pos;
  }
  return end;
}

bool is_blank(std::string_view text) { return end_without_white_space(text) == 0; }

std::uint64_t non_white_space_bytes(std::string_view text) {
  std::uint64_t n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    if (!is_white_space(json::decode_utf8(text, pos))) n += pos - at;
  }
  return n;
}

bool has_content(const ExportParagraph& paragraph) {
  for (const ExportRun& run : paragraph.runs) {
    const auto& v = run.as_variant();
    if (std::holds_alternative<LineBreakRun>(v) || std::holds_alternative<UnsupportedRun>(v)) return true;
    if (const auto* text = std::get_if<TextRun>(&v); text && !text->text.empty()) return true;
    if (const auto* field = std::get_if<FieldRun>(&v); field && !field->text.empty()) return true;
  }
  return false;
}

const std::string* run_text(const ExportRun& run) {
  if (const auto* text = std::get_if<TextRun>(&run.as_variant())) return &text->text;
  if (const auto* field = std::get_if<FieldRun>(&run.as_variant())) return &field->text;
  return nullptr;
}

std::uint64_t paragraph_lower_bound(const ExportParagraph& paragraph) {
  bool at_line_start = true;
  std::uint64_t sum = 0;
  for (const ExportRun& run : paragraph.runs) {
    std::uint64_t add = 0;
    if (std::holds_alternative<LineBreakRun>(run.as_variant())) {
      sum += 1;
      at_line_start = true;
      continue;
    }
    if (const auto* element = std::get_if<UnsupportedRun>(&run.as_variant())) {
      add = element->element.size() / 3;
    } else if (const std::string* text = run_text(run)) {
      const std::string_view t = at_line_start ? std::string_view(*text).substr(leading_white_space(*text)) : *text;
      add = t.size() / 3;
    }
    sum += add;
    if (add > 0) at_line_start = false;
  }
  return sum;
}

// A number marker Markdown numbers itself: one to nine digits, then "." or ")".
bool is_plain_number_marker(std::string_view marker) {
  std::size_t digits = 0;
  while (digits < marker.size() && marker[digits] >= '0' && marker[digits] <= '9') ++digits;
  return digits >= 1 && digits <= 9 && digits + 1 == marker.size() && (marker.back() == '.' || marker.back() == ')');
}

// A heading's closing "#" would be taken for a closing sequence.
void protect_heading_end(std::string& heading, std::size_t text_start) {
  const std::size_t end = end_without_white_space(std::string_view(heading).substr(text_start));
  if (end > 0 && heading[text_start + end - 1] == '#') heading.insert(text_start + end - 1, 1, '\\');
}

bool is_title(const ExportShape& shape) {
  return shape.placeholder && shape.placeholder->type &&
         (*shape.placeholder->type == "title" || *shape.placeholder->type == "ctrTitle");
}

class MarkdownWriter {
 public:
  explicit MarkdownWriter(std::uint64_t limit) : limit_(limit) { out_.reserve(limit); }

  void write(const PptxStructuredContent& content) {
    for (const ExportSlide& slide : content.slides)
      if (!write_slide(slide)) return;
  }

  MarkdownOutput finish(const PptxStructuredContent& content) {
    MarkdownOutput result;
    result.diagnostics = content.diagnostics;
    for (ExportDiagnostic& d : diagnostics_) result.diagnostics.push_back(std::move(d));
    for (std::string_view sentence : lossy_)
      result.diagnostics.push_back(
          {DiagnosticCode::markdown_lossy, DiagnosticSeverity::info, std::nullopt, std::string(sentence)});
    if (truncated_)
      result.diagnostics.push_back({DiagnosticCode::truncated, DiagnosticSeverity::warning, std::nullopt,
                                    "The Markdown stopped at its byte limit; content after this point is not "
                                    "included."});
    out_.resize(end_without_white_space(out_));
    if (!out_.empty()) out_.push_back('\n');
    result.markdown = std::move(out_);
    result.anchors = std::move(anchors_);
    result.truncated = content.truncated || truncated_;
    return result;
  }

 private:
  struct Saved {
    std::size_t anchors;
    std::size_t diagnostics;
    bool pending;
  };

  Saved save() const { return {anchors_.size(), diagnostics_.size(), pending_}; }

  // Stops the writing when a block of at least `bound` bytes cannot fit.
  bool room_for(std::uint64_t bound) {
    if (truncated_ || out_.size() + bound > limit_) truncated_ = true;
    return !truncated_;
  }

  bool commit(const Saved& saved, bool list_item = false) {
    if (aborted_ || truncated_ || out_.size() + block_.size() > limit_) {
      aborted_ = false;
      truncated_ = true;
      anchors_.resize(saved.anchors);
      diagnostics_.resize(saved.diagnostics);
      pending_ = saved.pending;
      return false;
    }
    out_ += block_;
    if (!list_item) listDepth_.reset();
    return true;
  }

  // The line feed a list item or comment left pending, written on its own.
  bool write_pending() {
    if (!pending_) return true;
    if (out_.size() >= limit_) {
      truncated_ = true;
      return false;
    }
    out_.push_back('\n');
    pending_ = false;
    return true;
  }

  void take_pending() {
    if (pending_) block_.push_back('\n');
    pending_ = false;
  }

  void marker(const PptxAnchor& anchor) {
    std::string name = "pptx-export:" + std::to_string(anchors_.size());
    block_ += "<!-- ";
    block_ += name;
    block_ += " -->";
    anchors_.push_back({std::move(name), anchor});
  }

  void lossy(std::string_view sentence) { lossy_.insert(sentence); }

  bool write_slide(const ExportSlide& slide) {
    if (!write_pending()) return false;
    const bool named = slide.name && !is_blank(*slide.name);
    if (!room_for(named ? slide.name->size() / 3 : 0)) return false;
    const Saved saved = save();
    block_.clear();
    marker(slide.anchor);
    block_ += '\n';
    const std::size_t heading = block_.size();
    block_ += "## Slide " + std::to_string(static_cast<std::uint64_t>(slide.index) + 1);
    if (named) block_ += ": " + escape_markdown_text(*slide.name);
    if (slide.hidden == true) block_ += " (hidden)";
    protect_heading_end(block_, heading + 3);
    block_ += "\n\n";
    if (!commit(saved)) return false;
    commentOnSlide_ = false;
    for (const ExportShape& shape : slide.shapes)
      if (!write_shape(shape)) return false;
    if (slide.notes && !write_notes(*slide.notes)) return false;
    for (std::size_t i = 0; i < slide.comments.size(); ++i)
      if (!write_comment(slide.comments[i], i == 0)) return false;
    return write_pending();
  }

  bool write_shape(const ExportShape& shape) {
    const bool title = is_title(shape);
    for (const ExportStory& story : shape.stories)
      for (const ExportParagraph& paragraph : story.paragraphs)
        if (has_content(paragraph) && !write_paragraph(paragraph, title)) return false;
    if (shape.table && !write_table(shape)) return false;
    if (shape.object && !write_object(shape)) return false;
    for (const ExportShape& child : shape.children)
      if (!write_shape(child)) return false;
    return true;
  }

  // ---- runs ---------------------------------------------------------------------------

  // One run in Markdown or HTML form, appended to `out`.
  void render_run(const ExportRun& run, bool html, std::string& out) {
    const auto& v = run.as_variant();
    if (std::holds_alternative<LineBreakRun>(v)) {
      out += html ? "<br>" : "\\\n";
      return;
    }
    if (const auto* element = std::get_if<UnsupportedRun>(&v)) {
      out += "<!-- pptx-unsupported: " + escape_html_comment_text(element->element) + " -->";
      return;
    }
    const std::string escaped = html ? escape_html_text(*run_text(run)) : escape_markdown_text(*run_text(run));
    if (escaped.empty()) return;
    const RunCommon& common = run.common();
    std::string marked = escaped;
    if (common.marks && !common.marks->empty() && !is_blank(escaped)) {
      const std::size_t lead = leading_white_space(escaped);
      const std::size_t end = end_without_white_space(escaped);
      std::string core = escaped.substr(lead, end - lead);
      for (const ExportMark& mark : *common.marks) {
        switch (mark.as_variant().index()) {
          case 0:
            core = html ? "<strong>" + core + "</strong>" : "**" + core + "**";
            break;
          case 1:
            core = html ? "<em>" + core + "</em>" : "*" + core + "*";
            break;
          case 2:
            core = "<u>" + core + "</u>";
            break;
          case 3:
            core = "<sup>" + core + "</sup>";
            break;
          case 4:
            core = "<sub>" + core + "</sub>";
            break;
          default:
            lossy(kCapitalization);
        }
      }
      marked = escaped.substr(0, lead) + core + escaped.substr(end);
    }
    if (!common.link) {
      out += marked;
    } else if (!common.link->external) {
      lossy(kInternalLink);
      out += marked;
    } else if (!link_target_allowed(common.link->href)) {
      lossy(kSchemeRefused);
      out += marked;
    } else if (!html) {
      out += "[" + marked + "](" + escape_link_destination(common.link->href, true) + ")";
    } else {
      std::string attribute;
      for (char c : escape_link_destination(common.link->href, false)) {
        switch (c) {
          case '"':
            attribute += "&quot;";
            break;
          case '&':
            attribute += "&amp;";
            break;
          case '\'':
            attribute += "&#39;";
            break;
          case '<':
            attribute += "&lt;";
            break;
          case '>':
            attribute += "&gt;";
            break;
          default:
            attribute.push_back(c);
        }
      }
      out += "<a href=\"" + attribute + "\">" + marked + "</a>";
    }
  }

  // Joins a paragraph's runs into line_. In normal mode an unsupported
  // element that would begin a line goes to the end of the line before it
  // (lead_ for the paragraph's first line, before the hard break otherwise):
  // a line beginning "<!--" would open an HTML block and show the rest raw.
  void render_line(const ExportParagraph& paragraph, bool single_line) {
    line_.clear();
    lead_.clear();
    bool carry = false;
    bool content = false;
    // The white space at the start of line_, kept as pieces are added rather
    // than scanned again after each: while the line is all white space, a
    // piece adds its own leading white space.
    std::size_t line_lead = 0;
    for (const ExportRun& run : paragraph.runs) {
      piece_.clear();
      const bool line_break = std::holds_alternative<LineBreakRun>(run.as_variant());
      if (line_break && single_line) {
        piece_ = " ";
      } else {
        render_run(run, false, piece_);
      }
      if (!single_line && std::holds_alternative<UnsupportedRun>(run.as_variant())) {
        if (carry) {
          // Before the line's closing hard break, which is not white space.
          line_.insert(line_.size() - 2, piece_);
          continue;
        }
        if (line_lead == line_.size()) {
          lead_ += piece_;
          continue;
        }
      }
      if (carry) {
        const std::size_t ws = leading_white_space(piece_);
        if (ws < piece_.size()) {
          piece_ = protect_line_start(std::string_view(piece_).substr(ws));
          carry = false;
        } else {
          piece_.clear();
        }
      }
      if (line_lead == line_.size()) line_lead += leading_white_space(piece_);
      line_ += piece_;
      if (line_break && !single_line) carry = true;
      if (!content && line_lead < line_.size()) content = true;
      if (content && out_.size() + (line_.size() - line_lead) > limit_) {
        aborted_ = true;
        return;
      }
    }
  }

  // ---- paragraphs, list items, tables, objects ---------------------------------------------

  bool write_paragraph(const ExportParagraph& paragraph, bool title) {
    if (!room_for(paragraph_lower_bound(paragraph))) return false;
    const Saved saved = save();
    block_.clear();
    render_line(paragraph, title);
    const std::string_view trimmed = std::string_view(line_).substr(leading_white_space(line_));
    if (paragraph.list && !title) {
      std::string list_marker = "-";
      if (const auto* number = std::get_if<NumberList>(&paragraph.list->as_variant())) {
        if (!number->marker)
          lossy(kBulletUnresolved);
        else if (is_plain_number_marker(*number->marker))
          list_marker = *number->marker;
        else {
          list_marker = "- " + escape_markdown_text(*number->marker);
          lossy(kLiteralMarker);
        }
      }
      // At most one level deeper than the list item just before; the first
      // item after any other block stands at depth 0 (four spaces after a
      // paragraph would open a code block).
      const std::uint32_t depth =
          std::min<std::uint32_t>({paragraph.level, kMaxListIndent, listDepth_ ? *listDepth_ + 1 : 0u});
      const std::string indent(4 * depth, ' ');
      block_ += indent;
      marker(paragraph.anchor);
      block_ += lead_;
      block_ += '\n';
      block_ += indent;
      block_ += list_marker;
      block_ += ' ';
      block_ += protect_line_start(trimmed);
      block_ += '\n';
      if (!commit(saved, true)) return false;
      listDepth_ = depth;
      pending_ = true;
      return true;
    }
    take_pending();
    marker(paragraph.anchor);
    if (title) {
      if (paragraph.list) lossy(kTitleMarker);
      block_ += "\n### ";
      const std::size_t heading = block_.size() - 4;
      block_ += trimmed;
      protect_heading_end(block_, heading + 4);
    } else {
      block_ += lead_;
      block_ += '\n';
      block_ += protect_line_start(trimmed);
    }
    block_ += "\n\n";
    return commit(saved);
  }

  bool pipe_table_fits(const ExportTable& table) const {
    if (table.rows.empty()) return false;
    for (const ExportTableRow& row : table.rows) {
      if (row.cells.size() != table.columns) return false;
      for (const ExportTableCell& cell : row.cells) {
        if (cell.merged || cell.gridSpan != 1 || cell.rowSpan != 1) return false;
        if (!cell.story) continue;
        int with_content = 0;
        for (const ExportParagraph& p : cell.story->paragraphs) {
          if (p.list) return false;
          for (const ExportRun& run : p.runs)
            if (std::holds_alternative<LineBreakRun>(run.as_variant())) return false;
          with_content += has_content(p) ? 1 : 0;
        }
        if (with_content > 1) return false;
      }
    }
    return true;
  }

  bool too_long() {
    if (out_.size() + block_.size() > limit_) aborted_ = true;
    return aborted_;
  }

  bool write_table(const ExportShape& shape) {
    const ExportTable& table = *shape.table;
    std::uint64_t bound = 0;
    for (const ExportTableRow& row : table.rows)
      for (const ExportTableCell& cell : row.cells) {
        if (cell.merged) continue;
        bound += 3;
        if (cell.story)
          for (const ExportParagraph& p : cell.story->paragraphs) bound += paragraph_lower_bound(p);
      }
    if (!room_for(bound)) return false;
    const Saved saved = save();
    block_.clear();
    take_pending();
    marker(shape.anchor);
    block_ += '\n';
    const bool pipe = pipe_table_fits(table);
    for (const ExportTableRow& row : table.rows)
      for (const ExportTableCell& cell : row.cells)
        if (cell.merged && cell.story)
          for (const ExportParagraph& p : cell.story->paragraphs)
            if (has_content(p)) {
              diagnostics_.push_back({DiagnosticCode::merge_continuation_content_omitted, DiagnosticSeverity::warning,
                                      cell.anchor,
                                      "A merged-away table cell holds text PowerPoint does not show; the Markdown "
                                      "leaves it out."});
              break;
            }
    if (pipe)
      write_pipe_table(table);
    else
      write_html_table(table);
    block_ += '\n';
    return commit(saved);
  }

  void write_pipe_table(const ExportTable& table) {
    for (std::size_t r = 0; r < table.rows.size() && !aborted_; ++r) {
      block_ += '|';
      for (const ExportTableCell& cell : table.rows[r].cells) {
        cell_.clear();
        if (cell.story)
          for (const ExportParagraph& p : cell.story->paragraphs) {
            if (!has_content(p)) continue;
            std::swap(cell_, block_);
            marker(p.anchor);
            std::swap(cell_, block_);
            render_line(p, true);
            cell_ += line_;
            break;
          }
        block_ += ' ';
        // A "|" not already escaped by an odd run of backslashes would end the cell.
        std::size_t backslashes = 0;
        for (char c : cell_) {
          if (c == '|' && backslashes % 2 == 0) block_ += '\\';
          block_ += c;
          backslashes = c == '\\' ? backslashes + 1 : 0;
        }
        block_ += " |";
        if (too_long()) return;
      }
      block_ += '\n';
      if (r == 0) {
        block_ += '|';
        for (std::size_t c = 0; c < table.rows[0].cells.size(); ++c) block_ += " --- |";
        block_ += '\n';
      }
    }
  }

  void write_html_table(const ExportTable& table) {
    block_ += "<table>\n";
    for (const ExportTableRow& row : table.rows) {
      block_ += "<tr>";
      for (const ExportTableCell& cell : row.cells) {
        if (cell.merged) continue;
        block_ += "<td";
        if (cell.gridSpan > 1) block_ += " colspan=\"" + std::to_string(cell.gridSpan) + "\"";
        if (cell.rowSpan > 1) block_ += " rowspan=\"" + std::to_string(cell.rowSpan) + "\"";
        block_ += '>';
        if (cell.story)
          for (const ExportParagraph& p : cell.story->paragraphs) {
            if (!has_content(p)) continue;
            marker(p.anchor);
            block_ += "<p>";
            if (p.list) {
              if (const auto* bullet = std::get_if<BulletList>(&p.list->as_variant()))
                block_ += escape_html_text(bullet->character) + " ";
              else if (const auto& number = std::get<NumberList>(p.list->as_variant()); number.marker)
                block_ += escape_html_text(*number.marker) + " ";
              else
                lossy(kHtmlUnresolved);
            }
            for (const ExportRun& run : p.runs) {
              render_run(run, true, block_);
              if (too_long()) return;
            }
            block_ += "</p>";
          }
        block_ += "</td>";
        if (too_long()) return;
      }
      block_ += "</tr>\n";
    }
    block_ += "</table>\n";
  }

  static std::optional<std::string_view> label_of(const ExportShape& shape) {
    if (shape.description && !is_blank(*shape.description)) return *shape.description;
    if (shape.title && !is_blank(*shape.title)) return *shape.title;
    return std::nullopt;
  }

  bool write_object(const ExportShape& shape) {
    const auto label = label_of(shape);
    if (!room_for(label ? label->size() / 3 : 0)) return false;
    const Saved saved = save();
    block_.clear();
    take_pending();
    marker(shape.anchor);
    block_ += '\n';
    const std::string escaped = label ? escape_markdown_text(*label) : std::string();
    static constexpr std::array<std::string_view, 7> kNames{"",         "Video",           "Audio", "Chart",
                                                            "SmartArt", "Embedded object", ""};
    switch (shape.object->kind) {
      case ExportObjectKind::picture:
        block_ += "![" + (label ? escaped : std::string("picture")) + "]()";
        break;
      case ExportObjectKind::unknown:
        block_ += "<!-- pptx-unsupported: " + escape_html_comment_text(shape.object->element) + " -->";
        if (label) block_ += "\n\\[" + escaped + "\\]";
        break;
      default:
        block_ += "\\[";
        block_ += kNames[static_cast<std::size_t>(shape.object->kind)];
        if (label) block_ += ": " + escaped;
        block_ += "\\]";
    }
    block_ += "\n\n";
    return commit(saved);
  }

  // ---- notes and comments --------------------------------------------------------------------

  bool write_notes(const ExportNotes& notes) {
    if (!write_pending()) return false;
    if (!room_for(non_white_space_bytes(notes.text))) return false;
    const Saved saved = save();
    block_.clear();
    block_ += "**Notes**\n\n";
    marker(notes.anchor);
    block_ += '\n';
    std::string_view rest = notes.text;
    for (bool first = true;; first = false) {
      const std::size_t lf = rest.find('\n');
      const std::string_view line = rest.substr(0, lf);
      if (!first) block_ += '\n';
      if (is_blank(line))
        block_ += '>';
      else
        block_ += "> " + protect_leading_whitespace(escape_markdown_text(line));
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    block_ += "\n\n";
    return commit(saved);
  }

  bool write_comment(const ExportComment& comment, bool first) {
    if (first && !write_pending()) return false;
    const std::string_view text = comment.text;
    if (!room_for(text.substr(leading_white_space(text)).size() / 3)) return false;
    const Saved saved = save();
    block_.clear();
    std::vector<std::string> lead;
    if (comment.author) lead.push_back("**" + escape_markdown_text(*comment.author) + "**");
    if (comment.date || comment.resolved) {
      std::string when = "(";
      if (comment.date) when += escape_markdown_text(*comment.date);
      if (comment.date && comment.resolved) when += ", ";
      if (comment.resolved) when += "resolved";
      lead.push_back(when + ")");
    }
    std::string joined;
    std::string_view rest = text;
    for (bool first_line = true;; first_line = false) {
      const std::size_t lf = rest.find('\n');
      if (!first_line) joined += "<br>";
      joined += escape_markdown_text(rest.substr(0, lf));
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    std::string line;
    if (lead.empty()) {
      line = protect_leading_whitespace(joined);
    } else {
      for (std::size_t i = 0; i < lead.size(); ++i) line += (i ? " " : "") + lead[i];
      line += ": " + joined;
    }
    // A reply is indented only under another comment item of its slide: a
    // first item indented by four spaces would read as code.
    const std::string indent = comment.parentId && commentOnSlide_ ? "    " : "";
    if (first) block_ += "**Comments**\n\n";
    block_ += indent;
    marker(comment.anchor);
    block_ += '\n';
    block_ += indent;
    block_ += "- ";
    block_ += line;
    block_ += '\n';
    if (!commit(saved)) return false;
    commentOnSlide_ = true;
    pending_ = true;
    return true;
  }

  std::string out_;
  std::vector<MarkdownAnchor> anchors_;
  std::vector<ExportDiagnostic> diagnostics_;
  std::set<std::string_view> lossy_;
  std::uint64_t limit_;
  bool truncated_ = false;
  bool pending_ = false;
  bool aborted_ = false;
  // The depth of the list item committed just before; none after any other block.
  std::optional<std::uint32_t> listDepth_;
  bool commentOnSlide_ = false;
  std::string block_, line_, lead_, piece_, cell_;  // scratch, reused by every block
};

}  // namespace

std::expected<MarkdownOutput, ExportFailure> write_markdown(const PptxStructuredContent& content,
                                                            std::optional<std::uint32_t> max_bytes) {
  const std::uint64_t limit = VELMORA_TRY(validate_markdown_max_bytes(max_bytes));
  VELMORA_TRY(check_markdown_content(content));
  MarkdownWriter writer(limit);
  writer.write(content);
  return writer.finish(content);
}

void write_markdown_answer(json::AnswerWriter& w, const MarkdownOutput& output) { json::write_value(w, output); }

}  // namespace velmora::edit::structured

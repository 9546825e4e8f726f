#include "python/core/signature.hpp"

#include <algorithm>

namespace velmora::python {

namespace {

constexpr std::string_view signature_end = "\n--\n\n";

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  const auto word = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!word(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return word(c) || (c >= '0' && c <= '9'); });
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'"
std::string join_names(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() == 2) {
        out += " and ";
      } else {
        out += i + 1 == names.size() ? ", and " : ", ";
      }
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

std::string missing_message(const CallSignature& signature, std::string_view kind,
                            const std::vector<std::string_view>& names) {
  return signature.display_name + " missing " + std::to_string(names.size()) + " required " + std::string(kind) +
         (names.size() == 1 ? " argument: " : " arguments: ") + join_names(names);
}

}  // namespace

std::size_t CallSignature::positional_count() const {
  return static_cast<std::size_t>(
      std::count_if(parameters.begin(), parameters.end(), [](const Parameter& p) { return !p.keyword_only; }));
}

std::size_t CallSignature::required_positional_count() const {
  return static_cast<std::size_t>(std::count_if(parameters.begin(), parameters.end(),
                                                [](const Parameter& p) { return !p.keyword_only && p.required; }));
}

std::expected<CallSignature, std::string> parse_text_signature(std::string_view owner, std::string_view docstring) {
  const auto fail = [&](std::string_view why) {
    return std::unexpected("bad text signature " + std::string(docstring.substr(0, 80)) + ": " + std::string(why));
  };
  const std::size_t open = docstring.find('(');
  const std::size_t end = docstring.find(signature_end);
  if (open == std::string_view::npos || end == std::string_view::npos || end == 0 || docstring[end - 1] != ')' ||
      open > end) {
    return fail("no signature line");
  }
  CallSignature signature;
  signature.name = docstring.substr(0, open);
  if (!is_identifier(signature.name)) return fail("bad name");
  signature.display_name = owner.empty() ? signature.name + "()" : std::string(owner) + "." + signature.name + "()";

  std::string_view list = docstring.substr(open + 1, end - 1 - (open + 1));
  bool keyword_only = false;
  bool first = true;
  while (!trim(list).empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (first && item == "$self") {
      signature.has_self = true;
      first = false;
      continue;
    }
    first = false;
    if (item == "*") {
      if (keyword_only) return fail("two stars");
      keyword_only = true;
      continue;
    }
    Parameter parameter;
    const std::size_t equals = item.find('=');
    parameter.name = trim(item.substr(0, equals));
    parameter.required = equals == std::string_view::npos;
    parameter.keyword_only = keyword_only;
    if (!is_identifier(parameter.name)) return fail("bad parameter name");
    for (const Parameter& seen : signature.parameters) {
      if (seen.name == parameter.name) return fail("repeated parameter");
    }
    signature.parameters.push_back(std::move(parameter));
  }
  return signature;
}

std::expected<std::vector<ArgumentSource>, std::string> bind_arguments(const CallSignature& signature,
                                                                       std::size_t positional_count,
                                                                       std::span<const std::string_view> keywords) {
  const std::size_t max_positional = signature.positional_count();
  if (positional_count > max_positional) {
    const std::size_t required = signature.required_positional_count();
    const char* verb = positional_count == 1 ? "was" : "were";
    std::string message = signature.display_name + " takes ";
    if (required == max_positional) {
      message += std::to_string(max_positional);
    } else {
      message += "from " + std::to_string(required) + " to " + std::to_string(max_positional);
    }
    message += " positional arguments but " + std::to_string(positional_count) + " " + verb + " given";
    return std::unexpected(std::move(message));
  }

  // Positional parameters come first in the parameter list.
  std::vector<ArgumentSource> sources(signature.parameters.size());
  for (std::size_t i = 0; i < positional_count; ++i) {
    sources[i] = {ArgumentSource::From::Positional, i};
  }
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    const auto found = std::find_if(signature.parameters.begin(), signature.parameters.end(),
                                    [&](const Parameter& p) { return p.name == keywords[k]; });
    if (found == signature.parameters.end()) {
      return std::unexpected(signature.display_name + " got an unexpected keyword argument '" +
                             std::string(keywords[k]) + "'");
    }
    ArgumentSource& source = sources[static_cast<std::size_t>(found - signature.parameters.begin())];
    if (source.from != ArgumentSource::From::Omitted) {
      return std::unexpected(signature.display_name + " got multiple values for argument '" + std::string(keywords[k]) +
                             "'");
    }
    source = {ArgumentSource::From::Keyword, k};
  }

  std::vector<std::string_view> missing_positional;
  std::vector<std::string_view> missing_keyword;
  for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
    const Parameter& p = signature.parameters[i];
    if (!p.required || sources[i].from != ArgumentSource::From::Omitted) continue;
    (p.keyword_only ? missing_keyword : missing_positional).push_back(p.name);
  }
  if (!missing_positional.empty()) {
    return std::unexpected(missing_message(signature, "positional", missing_positional));
  }
  if (!missing_keyword.empty()) return std::unexpected(missing_message(signature, "keyword", missing_keyword));
  return sources;
}

namespace {

constexpr BorrowKind exclusive = BorrowKind::Exclusive;

// The docstrings are the interpreter's signature form: the text signature,
// a line of two hyphens, an empty line, then the doc text.
constexpr MethodEntry presentation_table[] = {
    {"open", "open(data, *, limits=None)\n--\n\n", true},
    {"open_path", "open_path(path, *, limits=None)\n--\n\n", true},
    {"open_collaborative",
     "open_collaborative(data, *, client_id=None, limits=None)\n--\n\n"
     "Open a replica with a generated ID unless `client_id` is supplied.",
     true},
    {"snapshot", "snapshot($self)\n--\n\n"},
    {"slide", "slide($self, slide)\n--\n\n"},
    {"story", "story($self, story_id)\n--\n\n"},
    {"media", "media($self)\n--\n\n"},
    {"insert_slide", "insert_slide($self, index, *, layout=None)\n--\n\n"},
    {"delete_slide", "delete_slide($self, slide)\n--\n\n"},
    {"move_slide", "move_slide($self, slide, index)\n--\n\n"},
    {"add_text_box",
     "add_text_box($self, slide, *, x, y, width, height, text=..., name=None, bold=None, italic=None, "
     "font_size=None, color=None, font_family=None, underline=None)\n--\n\n"},
    {"add_shape", "add_shape($self, slide, geometry, *, x, y, width, height, fill=None, name=None)\n--\n\n"},
    {"set_shape_fill", "set_shape_fill($self, slide, shape_id, color)\n--\n\n`None` clears the fill."},
    {"set_shape_stroke",
     "set_shape_stroke($self, slide, shape_id, *, color=None, width_pt=None)\n--\n\n"
     "Omitting both arguments clears the outline."},
    {"set_shape_adjust", "set_shape_adjust($self, slide, shape_id, adjustments)\n--\n\n"},
    {"remove_shape", "remove_shape($self, slide, shape_id)\n--\n\n"},
    {"move_shape", "move_shape($self, slide, shape_id, x, y)\n--\n\n"},
    {"resize_shape", "resize_shape($self, slide, shape_id, width, height)\n--\n\n"},
    {"set_shape_rect", "set_shape_rect($self, slide, shape_id, x, y, width, height)\n--\n\n"},
    {"insert_text",
     "insert_text($self, story_id, index, text, *, bold=None, italic=None, font_size=None, color=None, "
     "font_family=None, underline=None)\n--\n\n"
     "`index` is a UTF-16 offset into the story."},
    {"delete_text", "delete_text($self, story_id, start, end)\n--\n\n"},
    {"format_text",
     "format_text($self, story_id, start, end, *, bold=None, italic=None, font_size=None, color=None, "
     "font_family=None, underline=None)\n--\n\n"},
    {"add_comment", "add_comment($self, slide, text, *, author, initials=\"\", created, x=0, y=0)\n--\n\n"},
    {"reply_to_comment", "reply_to_comment($self, comment_id, text, *, author, initials=\"\", created)\n--\n\n"},
    {"set_comment_status", "set_comment_status($self, comment_id, resolved=True)\n--\n\n"},
    {"remove_comment", "remove_comment($self, comment_id)\n--\n\n"},
    {"comments", "comments($self)\n--\n\n"},
    {"set_comment_flavor", "set_comment_flavor($self, flavor)\n--\n\n"},
    {"insert_paragraph_break", "insert_paragraph_break($self, story_id, index)\n--\n\n"},
    {"register_font",
     "register_font($self, family, data, *, bold=False, italic=False)\n--\n\n"
     "Register a face for layout. Nothing is embedded in the wheel, so text\n"
     "only measures against families registered here. The face itself is not\n"
     "copied, so the engine's own size and count limits still reject one\n"
     "before it costs anything.",
     false, exclusive},
    {"render_slide", "render_slide($self, slide)\n--\n\n"},
    {"render_png",
     "render_png($self, slide, *, scale=1.0, background=\"slide\")\n--\n\n"
     "Rasterize one slide to deterministic PNG bytes. Media resolves from the\n"
     "package, so only fonts need registering; `background` is `\"slide\"`,\n"
     "`\"transparent\"`, or a `#rrggbb` color painted under the slide's own."},
    {"save", "save($self)\n--\n\n"},
    {"save_path", "save_path($self, path)\n--\n\n"},
    {"state_vector",
     "state_vector($self)\n--\n\nThis replica's state vector, to hand a peer so it can compute a diff."},
    {"state_as_update",
     "state_as_update($self)\n--\n\nThe whole document as one update, for a peer joining from nothing."},
    {"diff", "diff($self, state_vector)\n--\n\nThe update carrying everything the peer's state vector is missing."},
    {"apply_update", "apply_update($self, update)\n--\n\n"},
    {"propose_json", "propose_json($self, args)\n--\n\n"},
    {"proposals_json", "proposals_json($self)\n--\n\n"},
    {"preview_proposal_json", "preview_proposal_json($self, id)\n--\n\n"},
    {"accept_proposal", "accept_proposal($self, id, *, force=False)\n--\n\n"},
    {"reject_proposal", "reject_proposal($self, id)\n--\n\n"},
    {"version", "version($self)\n--\n\nThe session-scoped version token of the committed deck state."},
    {"read_content_json", "read_content_json($self, request)\n--\n\n"},
    {"find_text_json", "find_text_json($self, request)\n--\n\n"},
    {"validate_edits_json", "validate_edits_json($self, request)\n--\n\n"},
    {"apply_edits_json", "apply_edits_json($self, request)\n--\n\nMarks the deck edited only when the batch applied."},
    {"export_structured_json",
     "export_structured_json($self, options)\n--\n\n"
     "Structured content of the committed deck: `{\"ok\", \"version\", \"content\" | \"failure\"}`."},
    {"export_markdown_json",
     "export_markdown_json($self, options)\n--\n\n`export_structured_json` rendered as Markdown from the same read."},
    {"render_proposal", "render_proposal($self, id, slide)\n--\n\n"},
    {"undo", "undo($self)\n--\n\n"},
    {"redo", "redo($self)\n--\n\n"},
    {"add_undo_barrier",
     "add_undo_barrier($self)\n--\n\nClose the current undo step so the next edit starts a new one."},
};

constexpr MethodEntry function_table[] = {
    {"export_pptx_structured_json",
     "export_pptx_structured_json(data, options)\n--\n\n"
     "A structured export of PPTX bytes: `{\"ok\": true, \"content\"}` or `{\"ok\": false, \"failure\"}`."},
    {"export_pptx_markdown_json",
     "export_pptx_markdown_json(data, options)\n--\n\n`export_pptx_structured_json` rendered as Markdown."},
    {"render_pptx_markdown_json",
     "render_pptx_markdown_json(content, options)\n--\n\n"
     "Renders structured content JSON as Markdown: `{\"ok\": true, \"content\"}` or\n"
     "`{\"ok\": false, \"failure\"}`."},
};

}  // namespace

std::span<const MethodEntry> presentation_methods() { return presentation_table; }
std::span<const MethodEntry> module_functions() { return function_table; }

const MethodEntry* find_presentation_method(std::string_view name) {
  for (const MethodEntry& entry : presentation_table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace velmora::python

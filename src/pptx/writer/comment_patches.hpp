#pragma once
// Byte-range edits of comment list and comment author parts that already
// exist. Such a part is never regenerated: its source text is patched where
// the comments changed, so that everything the comment model does not carry
// (other attributes, extension lists, prefixes, white space, the
// declaration) stays byte for byte. The element spans come from the XML
// parser's byte offsets over the same text the element tree was read from.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/model/comments.hpp"
#include "pptx/writer/save_plan.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// Replaces the bytes [start, end) of the source text; an insertion has
// start == end, a deletion an empty text.
struct CommentPatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

// The patches made so far over one part's source text.
struct CommentPatches {
  std::string_view source;
  std::vector<CommentPatch> patches;
};

// A comment or author part read for patching: its tree and the spans of its
// elements, which pair one to one.
struct ScannedCommentPart {
  xml::XmlElement root;
  xml::XmlElementSpan span;
};

// Parses the part under the pass's budget, recording element spans. A part
// that is not UTF-8 has no byte spans and fails as not patchable.
std::expected<ScannedCommentPart, PackageError> scan_comment_part(std::string_view text, std::string_view part,
                                                                  ParseBudget& budget);

// Makes the attribute of exactly that name hold the value: nothing when it
// already does, else the bytes between its quotes replaced, else the
// attribute inserted where its start tag closes. The value is escaped, tab,
// line feed and carriage return as character references so that readers do
// not turn them into spaces.
void attribute_patch(CommentPatches& patches, const xml::XmlElement& element, const xml::XmlElementSpan& span,
                     std::string_view name, std::string_view value);

// Appends the text at the end of the element's content. An empty-element tag
// becomes a start tag, the text and an end tag; several appends to one such
// element share that end tag, in the order they were made.
void element_patch(CommentPatches& patches, const xml::XmlElement& element, const xml::XmlElementSpan& span,
                   std::string_view text);

// The source text with the patches spliced in, in order of their starts (an
// insertion before a replacement starting at the same byte, otherwise in the
// order they were made); all other bytes are copied unchanged.
std::string apply_comment_patches(const CommentPatches& patches);

// Adds the patches that make one comment list (top level) or one reply list
// hold exactly the entries: elements of comments that went are cut out,
// positions and statuses of kept ones patched, new replies and comments
// added at the end of the list (before its extension list, which stays
// last). Creation time, author, text and id of a kept comment stay.
void patch_comment_list_part(CommentPatches& patches, const xml::XmlElement& list, const xml::XmlElementSpan& span,
                             model::CommentFlavor flavor, const std::vector<CommentEntry>& entries, bool top_level,
                             std::uint32_t slide_id);

// One comment (or modern reply) element that declares every namespace it
// uses, ready to go into an existing part.
xml::XmlElement new_comment_element(const CommentEntry& entry, model::CommentFlavor flavor, bool top_level,
                                    std::uint32_t slide_id);

// The patches that bring an existing author list in line with the authors:
// legacy authors' lastIdx raised to their last index (never lowered), and
// authors the part does not list yet added at the end (before an extension
// list).
void patch_comment_authors_part(CommentPatches& patches, const xml::XmlElement& list, const xml::XmlElementSpan& span,
                                model::CommentFlavor flavor, const std::vector<model::CommentAuthor>& authors);

}  // namespace velmora::pptx::writer

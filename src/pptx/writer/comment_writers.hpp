#pragma once
// Whole comment list and comment author parts, in either comment flavour,
// for parts the source package does not have yet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/comments.hpp"
#include "pptx/writer/save_plan.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

inline constexpr std::string_view kComments2018Namespace = "http://schemas.microsoft.com/office/powerpoint/2018/8/main";
inline constexpr std::string_view kCommand2013Namespace =
    "http://schemas.microsoft.com/office/powerpoint/2013/main/command";

xml::XmlElement write_comment_authors_part(const std::vector<model::CommentAuthor>& authors,
                                           model::CommentFlavor flavor);
xml::XmlElement write_comment_list_part(model::CommentFlavor flavor, const std::vector<CommentEntry>& entries,
                                        std::uint32_t slide_id);
xml::XmlElement write_modern_comment(const CommentEntry& entry, std::uint32_t slide_id);
xml::XmlElement write_legacy_comment(const CommentEntry& entry);
xml::XmlElement comment_common_attributes(std::string name, const CommentEntry& entry);
xml::XmlElement write_comment_text_body(std::string_view text);

// EMU to the legacy comment unit (1/1587.5 EMU), rounded half away from zero.
std::int64_t legacy_comment_coordinate(std::int64_t emu);

}  // namespace velmora::pptx::writer

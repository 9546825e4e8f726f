#pragma once
// Comments and comment authors of the package, in both PowerPoint formats.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::pptx::model {

enum class CommentFlavor { legacy, modern };

struct CommentAuthor {
    std::string id;
    std::string name;
    std::string initials;
    std::optional<std::uint32_t> lastIndex;   // legacy authors (lastIdx)
    std::optional<std::uint32_t> colorIndex;  // legacy authors (clrIdx)
    std::optional<std::string> userId;        // modern authors
    std::optional<std::string> providerId;    // modern authors

    bool operator==(const CommentAuthor&) const = default;
};

// The package's comment record (not the Python value class of the same name).
struct Comment {
    std::string id;
    std::string authorId;
    std::string slidePartPath;
    std::string text;
    std::optional<std::string> created;  // as the comment part gives it
    std::int64_t xEmu = 0;
    std::int64_t yEmu = 0;
    std::optional<std::string> parentId;  // the comment a reply answers
    std::optional<std::string> status;    // "resolved" counts as resolved
    CommentFlavor flavor = CommentFlavor::legacy;

    bool operator==(const Comment&) const = default;
};

}  // namespace velmora::pptx::model

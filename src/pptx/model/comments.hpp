#pragma once
// Comments and comment authors of the package, in both PowerPoint formats.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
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

template <>
struct velmora::json::enum_traits<velmora::pptx::model::CommentFlavor> {
  static constexpr std::array<std::string_view, 2> variants{"legacy", "modern"};
};

// CommentAuthor: id, name and initials always; the four optional members only
// when present (present, as null or a value, in the array form).
template <>
struct velmora::json::record_traits<velmora::pptx::model::CommentAuthor> {
  using R = velmora::pptx::model::CommentAuthor;
  static constexpr std::string_view name = "CommentAuthor";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("name", &R::name),
      json::member("initials", &R::initials).defaulted(),
      json::member("lastIndex", &R::lastIndex).omit_absent(),
      json::member("colorIndex", &R::colorIndex).omit_absent(),
      json::member("userId", &R::userId).omit_absent(),
      json::member("providerId", &R::providerId).omit_absent(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::Comment> {
  using R = velmora::pptx::model::Comment;
  static constexpr std::string_view name = "Comment";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("authorId", &R::authorId),
      json::member("slidePartPath", &R::slidePartPath),
      json::member("text", &R::text),
      json::member("created", &R::created).omit_absent(),
      json::member("xEmu", &R::xEmu),
      json::member("yEmu", &R::yEmu),
      json::member("parentId", &R::parentId).omit_absent(),
      json::member("status", &R::status).omit_absent(),
      json::member("flavor", &R::flavor),
  };
};

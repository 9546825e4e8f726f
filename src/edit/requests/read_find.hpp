#pragma once
// Read and find requests: the committed deck's text in the coordinates edit
// requests use. A read lists the selected slides with their shapes and the
// projection of every story on them; a find lists the UTF-16 ranges where a
// text occurs in a scope. Both size every listed item against their answer
// budget before adding it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/requests/targets.hpp"
#include "edit/session.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

namespace velmora::edit::requests {

inline constexpr std::size_t kMaxRequestBytes = 16777216;
inline constexpr std::int64_t kMaxAnswerBytes = 67108864;
inline constexpr std::uint32_t kDefaultFindLimit = 100;
inline constexpr std::uint32_t kMaxFindLimit = 10000;

struct FindScope {
  std::string slideId;
  std::optional<std::string> shapeId;
  std::optional<std::string> storyId;
};

struct FindRequest {
  std::string text;
  std::optional<FindScope> within;
  std::optional<std::uint32_t> limit;
};

struct ReadRequest {
  std::optional<std::vector<std::string>> slideIds;
};

struct FindMatch {
  std::string text;
  TextRange range;
};

// Why a request got no answer: its text is not the record (the caller raises
// ValueError with the reader's message and position) or the deck cannot be
// read (the caller raises the deck error).
using RequestFailure = std::variant<json::Error, DeckError>;
using RequestAnswer = std::expected<std::string, RequestFailure>;

RequestAnswer find_text_json(DeckSession& session, std::string_view request);
RequestAnswer read_content_json(DeckSession& session, std::string_view request);

// The failure answer of a request text over 16,777,216 bytes.
std::string oversized_request_answer(const DeckSession& session);

}  // namespace velmora::edit::requests

namespace velmora::json {

template <>
struct record_traits<velmora::edit::requests::FindScope> {
  using R = velmora::edit::requests::FindScope;
  static constexpr std::string_view name = "FindScope";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId).omit_absent(),
                 json::member("storyId", &R::storyId).omit_absent()};
};
template <>
struct record_traits<velmora::edit::requests::FindRequest> {
  using R = velmora::edit::requests::FindRequest;
  static constexpr std::string_view name = "FindRequest";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("text", &R::text), json::member("within", &R::within).omit_absent(),
                 json::member("limit", &R::limit).omit_absent()};
};
template <>
struct record_traits<velmora::edit::requests::ReadRequest> {
  using R = velmora::edit::requests::ReadRequest;
  static constexpr std::string_view name = "ReadRequest";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideIds", &R::slideIds).omit_absent()};
};
template <>
struct record_traits<velmora::edit::requests::FindMatch> {
  using R = velmora::edit::requests::FindMatch;
  static constexpr std::string_view name = "FindMatch";
  static constexpr auto members = std::tuple{json::member("text", &R::text), json::member("range", &R::range)};
};

}  // namespace velmora::json

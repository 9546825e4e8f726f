#pragma once
// Explicit instantiation of the generic JSON entry points for one type. The
// reading and writing code of a large record tree is then compiled once, in
// the source file that instantiates it, instead of in every file that reads or
// writes the tree:
//
//   header:  VELMORA_JSON_ENTRY_POINTS(extern template, velmora::pptx::model::Slide)
//   source:  VELMORA_JSON_ENTRY_POINTS(template, velmora::pptx::model::Slide)
//
// The type argument must not contain a comma (name an alias instead).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "json/record.hpp"

#define VELMORA_JSON_ENTRY_POINTS(kind, T)                                                                      \
  kind void ::velmora::json::write_json<T>(std::string &, const T &);                                           \
  kind std::string(::velmora::json::to_json<T>)(const T &);                                                     \
  kind void ::velmora::json::write_snapshot_json<T>(std::string &, const T &);                                  \
  kind ::velmora::json::Value(::velmora::json::to_json_value<T>)(const T &);                                    \
  kind void ::velmora::json::write_answer_json<T>(std::string &, const T &);                                    \
  kind void ::velmora::json::write_value<::velmora::json::AnswerWriter, T>(::velmora::json::AnswerWriter &,     \
                                                                           const T &);                          \
  kind std::expected<void, ::velmora::json::Error>(::velmora::json::measure_json<T>)(::velmora::json::Budget &, \
                                                                                     const T &);                \
  kind std::uint64_t(::velmora::json::json_length<T>)(const T &);                                               \
  kind bool ::velmora::json::read_value<T>(::velmora::json::Reader &, T &);                                     \
  kind bool ::velmora::json::read_value<T>(const ::velmora::json::Content &, T &, ::velmora::json::Error &);    \
  kind ::velmora::json::Result<T>(::velmora::json::parse_json<T>)(std::string_view);                            \
  kind ::velmora::json::Result<T>(::velmora::json::from_content<T>)(const ::velmora::json::Content &);          \
  kind ::velmora::json::Result<T>(::velmora::json::from_content<T>)(::velmora::json::Content &&)

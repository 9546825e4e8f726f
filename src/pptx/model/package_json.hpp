#pragma once
// Entry points of the stored package JSON ("packageJson"), the row stream of a
// stored table, and the checks that keep stored packages readable and safe.
//
// Every record's JSON form is declared once, next to the record (json/record.hpp
// descriptions), and is read and written through the generic json:: entry
// points. The package root is the exception: its description lives in one
// source file, and the functions here are its entry points.
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/json_instances.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/table.hpp"

namespace velmora::pptx::model {

// A one-member record naming the kind of a stored value ("type"): read as a
// Tag, a stored value gives its type without the rest being built.
struct Tag {
  std::string type;
  bool operator==(const Tag&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::Tag> {
  using R = velmora::pptx::model::Tag;
  static constexpr std::string_view name = "Tag";
  static constexpr auto members = std::tuple{json::member("type", &R::type)};
};

namespace velmora::pptx::model {

// ---- The whole package ---------------------------------------------------------

// Appends the compact package JSON text; never fails.
void write_package_json(const PptxPackage& package, std::string& out);

// Reads a package from its stored text; only whitespace may follow. Besides
// the record rules, a stored package must pair its slides with the
// presentation's slide references one to one, and every part path it names
// must be a package-relative part name (see check_slide_pairing and
// check_part_names); the source data is left empty.
json::Result<PptxPackage> parse_package_json(std::string_view text);

// Charges the length of the package's compact text to the budget.
std::expected<void, json::Error> measure_package_json(const PptxPackage& package, json::Budget& budget);

// The byte length of the package's compact text (what write_package_json
// appends), counted without writing it.
std::uint64_t package_json_length(const PptxPackage& package);

// The i-th slide is paired with the i-th slide reference: the two lists must
// have the same length.
std::expected<void, json::Error> check_slide_pairing(const PptxPackage& package);

// Every part path that names a part of the package (part records, slide
// references, master, layout and theme links, relationship sources and
// resolved targets) must pass is_safe_part_name.
std::expected<void, json::Error> check_part_names(const PptxPackage& package);

// NaN and the infinities are written as null and never read back, so a record
// holding one could be stored but not loaded again. Fails with
// "{member path} must be a finite number" for the first such double.
template <class T>
std::expected<void, json::Error> check_finite_values(const T& record);
std::expected<void, json::Error> check_package_values(const PptxPackage& package);

// True when every number of the package reads back from its text as the same
// number, counting NaN equal to NaN: each is finite, or is NaN in a series'
// number list, where NaN marks a missing value and null reads back as NaN.
// False for any infinity and for NaN anywhere else.
bool numbers_read_back(const PptxPackage& package);

// The deck session's message for stored state that does not read:
// "invalid deck state: " followed by the JSON error's display text.
std::string invalid_deck_state_message(const json::Error& error);

// ---- Streaming the rows of a stored table ----------------------------------------

enum class RowFlow { proceed, stop };

// The caller's context: `handler` receives the grid read so far, the row's
// index within its "rows" member and the row; it answers proceed or stop, or
// fails with an error of the caller's own kind, which is kept in `error`.
// `rows_decoded` counts the rows decoded, whatever the outcome.
template <class E>
struct StoredRowContext {
  std::function<std::expected<RowFlow, E>(std::span<const std::int64_t> grid, std::uint64_t index, TableRow row)>
      handler;
  std::optional<E> error;
  std::uint64_t rows_decoded = 0;
};

// Reads one stored table object at the reader's position and hands its rows
// one by one to the handler; members other than "grid" and "rows" are skipped
// unread, and so are the rows after a stop. A handler failure makes the read
// fail with "the row handler failed" (the handler's own error is in the
// context). Text after the object is not examined.
template <class E>
std::expected<void, json::Error> parse_stored_row_json(json::Reader& reader, StoredRowContext<E>& context);

// ---- Implementation details of the templates above --------------------------------

namespace detail {

// A sink that writes nothing and finds the first double that is not finite,
// remembering where it stands.
class FiniteValueScan {
 public:
  void begin_object() { open(false); }
  void end_object() { stack_.pop_back(); }
  void begin_array() { open(true); }
  void end_array() { stack_.pop_back(); }
  void key(std::string_view k) { pending_key_ = k; }
  void plain_key(std::string_view k) { pending_key_ = k; }
  void null() { slot(); }
  void boolean(bool) { slot(); }
  void unsigned_integer(std::uint64_t) { slot(); }
  void signed_integer(std::int64_t) { slot(); }
  void number(double v);
  void string(std::string_view) { slot(); }
  void raw_number(std::string_view) { slot(); }
  void raw_value(std::string_view) { slot(); }
  void charge_value(std::uint64_t) { slot(); }
  bool ok() const { return !error_; }
  std::expected<void, json::Error> result() const {
    if (error_) return std::unexpected(*error_);
    return {};
  }

 private:
  struct Segment {
    bool is_index = false;
    std::uint64_t index = 0;
    std::string_view key;
  };
  struct Frame {
    bool array = false;
    std::uint64_t next_index = 0;
    Segment segment;
  };
  Segment slot();
  void open(bool array) {
    Segment segment = slot();
    stack_.push_back(Frame{array, 0, segment});
  }
  std::vector<Frame> stack_;
  std::string_view pending_key_;
  std::optional<json::Error> error_;
};

enum class RowAnswer { proceed, stop, failed };
using RowCallback = std::function<RowAnswer(std::span<const std::int64_t>, std::uint64_t, TableRow&&)>;
bool stream_stored_rows(json::Reader& reader, const RowCallback& callback, std::uint64_t& rows_decoded);

}  // namespace detail

template <class T>
std::expected<void, json::Error> check_finite_values(const T& record) {
  // A cheap first pass; the member path of a non-finite number is tracked
  // only when there is one.
  if (all_numbers_finite(record)) return {};
  detail::FiniteValueScan check;
  json::write_value(check, record);
  return check.result();
}

template <class E>
std::expected<void, json::Error> parse_stored_row_json(json::Reader& reader, StoredRowContext<E>& context) {
  detail::RowCallback callback = [&context](std::span<const std::int64_t> grid, std::uint64_t index, TableRow&& row) {
    auto answer = context.handler(grid, index, std::move(row));
    if (!answer) {
      context.error = std::move(answer.error());
      return detail::RowAnswer::failed;
    }
    return *answer == RowFlow::stop ? detail::RowAnswer::stop : detail::RowAnswer::proceed;
  };
  if (!detail::stream_stored_rows(reader, callback, context.rows_decoded)) return std::unexpected(reader.take_error());
  return {};
}

}  // namespace velmora::pptx::model

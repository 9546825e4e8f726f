#pragma once
// Call signatures of the module's methods and functions, and the binding of
// a call's positional and keyword arguments to their parameters with the
// interpreter-style TypeError texts. Pure C++: the module feeds it the
// argument count and the keyword names of each call.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::python {

struct Parameter {
  std::string name;
  bool required = true;
  bool keyword_only = false;
};

// One method's (or module function's) signature, read from its docstring,
// which starts with the text signature ("name($self, a, *, b=None)"), then a
// line of two hyphens, an empty line and the doc text.
struct CallSignature {
  std::string name;          // "add_text_box"
  std::string display_name;  // "Presentation.add_text_box()"
  bool has_self = false;     // the signature starts with $self
  std::vector<Parameter> parameters;

  std::size_t positional_count() const;  // parameters before `*`
  std::size_t required_positional_count() const;
};

// Parses the text signature at the start of `docstring`. `owner` is the class
// name for methods ("Presentation") and empty for module functions.
std::expected<CallSignature, std::string> parse_text_signature(std::string_view owner, std::string_view docstring);

// Where a parameter's value comes from: the i-th positional argument, the
// j-th keyword argument, or nowhere (omitted).
struct ArgumentSource {
  enum class From : std::uint8_t { Omitted, Positional, Keyword };
  From from = From::Omitted;
  std::size_t index = 0;
};

// Binds `positional_count` positional arguments and the named keyword
// arguments to the signature's parameters; on failure returns the TypeError
// message ("Presentation.slide() missing 1 required positional argument:
// 'slide'").
std::expected<std::vector<ArgumentSource>, std::string> bind_arguments(const CallSignature& signature,
                                                                       std::size_t positional_count,
                                                                       std::span<const std::string_view> keywords);

// How a `Presentation` entry point borrows the object.
enum class BorrowKind : std::uint8_t { Shared, Exclusive };

// One entry of a method table: the name, the full docstring (text signature,
// "\n--\n\n", doc text) and, for `Presentation`, how it borrows.
struct MethodEntry {
  std::string_view name;
  std::string_view docstring;
  bool is_static = false;
  BorrowKind borrow = BorrowKind::Shared;
};

// Every method of `Presentation`, static constructors first, then the
// instance methods in class order.
std::span<const MethodEntry> presentation_methods();
// The three module-level functions, in registration order.
std::span<const MethodEntry> module_functions();
// Looks a `Presentation` method up by name; null when there is none.
const MethodEntry* find_presentation_method(std::string_view name);

}  // namespace velmora::python

#include "text/line_break.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "text/unicode_properties.hpp"

namespace velmora::text {
namespace {

static_assert(std::ranges::is_sorted(kNoBreakAfter) && std::ranges::is_sorted(kNoBreakBefore));
static_assert(std::ranges::none_of(kNoBreakAfter, [](char32_t c) { return c >= 0x3100 && c < 0xFF00; }) &&
              std::ranges::none_of(kNoBreakBefore, [](char32_t c) { return c >= 0x3100 && c < 0xFF00; }));

// The members of a list in the block U+3000 to U+30FF (punctuation and
// kana), where most of them lie, as bits.
using KanaBits = std::array<std::uint64_t, 4>;
constexpr KanaBits kana_bits(std::span<const char32_t> list) {
  KanaBits bits{};
  for (const char32_t c : list) {
    if (c >= 0x3000 && c < 0x3100) bits[(c - 0x3000) >> 6] |= std::uint64_t{1} << ((c - 0x3000) & 63);
  }
  return bits;
}
constexpr KanaBits kNoBreakAfterKana = kana_bits(kNoBreakAfter);
constexpr KanaBits kNoBreakBeforeKana = kana_bits(kNoBreakBefore);

// No member lies between U+3100 and U+FEFF (ideographs, Hangul and the
// like).
bool listed(std::span<const char32_t> list, const KanaBits& kana, char32_t c) {
  if (c >= 0x3000 && c < 0x3100) return ((kana[(c - 0x3000) >> 6] >> ((c - 0x3000) & 63)) & 1) != 0;
  if (c >= 0x3100 && c < 0xFF00) return false;
  return std::binary_search(list.begin(), list.end(), c);
}

char32_t code_point_before(std::string_view text, std::size_t position) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto at = static_cast<std::int32_t>(position);
  UChar32 c;
  U8_PREV_OR_FFFD(s, 0, at, c);
  return static_cast<char32_t>(c);
}

struct IteratorDeleter {
  void operator()(icu::BreakIterator* iterator) const { delete iterator; }
};

// The thread's line iterator, built on first use; null when ICU cannot build
// one (missing data).
icu::BreakIterator* line_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator, IteratorDeleter> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator, IteratorDeleter> built(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) built.reset();
    return built;
  }();
  return iterator.get();
}

// Adds the breaks after a hyphen that follows a letter or digit and precedes
// an ASCII digit, which the Unicode rules forbid (2019-2020, A-1), where the
// table has none.
void add_hyphen_breaks(std::string_view text, BreakTable& table) {
  // Hyphens are rare: the walk jumps from one byte that may start one to the
  // next, in ascending order.
  std::size_t minus = text.find('-', 1);
  std::size_t lead = text.find('\xE2', 1);
  while (minus != std::string_view::npos || lead != std::string_view::npos) {
    const std::size_t at = std::min(minus, lead);
    std::size_t m = 0;  // just after a hyphen at `at`
    if (at == minus) {
      minus = text.find('-', at + 1);
      m = at + 1;
    } else {
      lead = text.find('\xE2', at + 1);
      if (text.substr(at, 3) != "\u2010") continue;
      m = at + 3;
    }
    if (m >= text.size() || text[m] < '0' || text[m] > '9') continue;
    if (is_alphanumeric(code_point_before(text, at))) table.add(m, false);
  }
}

}  // namespace

// The ASCII members of the two lists.
constexpr bool ascii_no_break_after(unsigned char c) { return c == '(' || c == '[' || c == '{'; }
constexpr bool ascii_no_break_before(unsigned char c) {
  switch (c) {
    case '!':
    case '%':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case ']':
    case '}':
      return true;
    default:
      return false;
  }
}

namespace {

// Whether a line may end between two characters.
bool allowed_between(char32_t before, char32_t after) {
  if (before < 0x80 && after < 0x80) {
    return !ascii_no_break_after(static_cast<unsigned char>(before)) &&
           !ascii_no_break_before(static_cast<unsigned char>(after));
  }
  return !listed(kNoBreakAfter, kNoBreakAfterKana, before) && !listed(kNoBreakBefore, kNoBreakBeforeKana, after);
}

constexpr bool breaks_after_spaces(LineBreakClass before_spaces, LineBreakClass next) {
  using enum LineBreakClass;
  switch (next) {
    case CL:
    case CP:
    case EX:
    case IS:
    case SY:
      return false;
    default:
      break;
  }
  if (before_spaces == OP || before_spaces == OPWide) return false;
  if (before_spaces == QU && (next == OP || next == OPWide)) return false;
  if ((before_spaces == CL || before_spaces == CP) && next == NS) return false;
  return true;
}

// Whether the Unicode rules allow a break between two neighbours that are not
// spaces; `earlier` is the class before `a` (Other at the start).
constexpr bool breaks_between(LineBreakClass earlier, LineBreakClass a, LineBreakClass b) {
  using enum LineBreakClass;
  switch (b) {
    case CL:
    case CP:
    case EX:
    case IS:
    case SY:
    case QU:
    case HY:
    case NS:
      return false;
    default:
      break;
  }
  const bool letter_a = a == AL || a == HL;
  const bool letter_b = b == AL || b == HL;
  switch (a) {
    case OP:
    case OPWide:
    case QU:
      return false;
    case HY:
      return earlier != HL && b != NU;
    case SY:
      return b != HL;
    case IS:
      return !letter_b;
    case CP:
      return !letter_b && b != NU;
    case NU:
      return !letter_b && b != NU && b != OP;
    default:
      break;
  }
  if (letter_a) return !letter_b && b != NU && b != OP;
  return true;
}

// The two rules above for every pair of classes, as the flag a break
// between them marks, read from one table in the hot loop: the first index
// tells whether spaces lie between the two (the left class is then the last
// one before the spaces). The rule after a hyphen also reads the class
// before it and is not tabled.
constexpr std::size_t kClasses = static_cast<std::size_t>(LineBreakClass::SP) + 1;
using PairMarks = std::array<std::array<std::array<std::uint8_t, kClasses>, kClasses>, 2>;
constexpr PairMarks kPairMarks = [] {
  PairMarks marks{};
  for (std::size_t a = 0; a < kClasses; ++a) {
    for (std::size_t b = 0; b < kClasses; ++b) {
      const auto left = static_cast<LineBreakClass>(a);
      const auto right = static_cast<LineBreakClass>(b);
      marks[0][a][b] = breaks_between(LineBreakClass::Other, left, right) ? BreakTable::kAllowed : BreakTable::kNone;
      marks[1][a][b] = breaks_after_spaces(left, right) ? BreakTable::kAllowed : BreakTable::kNone;
    }
  }
  return marks;
}();

// Whether the byte at i, of a text of `size` bytes, starts a three-byte
// sequence with no overlong or surrogate form to rule out: a lead from E1 to
// EF but ED, and two continuations.
inline bool plain_three_byte_sequence(const std::uint8_t* s, std::size_t i, std::size_t size) {
  return s[i] >= 0xE1 && s[i] <= 0xEF && s[i] != 0xED && i + 2 < size && (s[i + 1] & 0xC0) == 0x80 &&
         (s[i + 2] & 0xC0) == 0x80;
}

inline char32_t decode_three_bytes(const std::uint8_t* s) {
  return (char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu);
}

// The flag a break marks before a character of the given property flags:
// `mark` unless the character before is in the no-break-after list (its
// flag given) or this one is in the no-break-before list.
inline std::uint8_t unless_listed(std::uint8_t mark, std::uint8_t no_break_after, std::uint8_t flags) {
  const std::uint8_t blocked = ((flags & detail::kNoBreakBeforeFlag) | (no_break_after << 1)) >> 7;
  return mark & static_cast<std::uint8_t>(blocked - 1);
}

// Marks in the table, which holds none, the same opportunities as the line
// iterator's for texts of the common classes, found from the classes of
// neighbouring characters alone; false, with the table left partly marked,
// when a character of another class, or a pair whose rule depends on more
// context than this reads (a number after a separator), takes part.
bool common_class_breaks(std::string_view text, BreakTable& table) {
  using enum LineBreakClass;
  // The property flags of the ASCII characters at hand, read without
  // decoding; like every character's, they hold its class and whether it is
  // in either list.
  const PropertyReader properties;
  static const std::array<std::uint8_t, 0x80> ascii = [&] {
    std::array<std::uint8_t, 0x80> flags{};
    for (char32_t c = 0; c < 0x80; ++c) flags[c] = properties.flags(c);
    return flags;
  }();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  // The offset before every character but a space is written, marked or
  // not, without a branch on the rules' answer, which text of several
  // scripts leaves hard to predict.
  std::uint8_t* const marks = table.writable_data();
  LineBreakClass earlier = Other;        // the class before `previous`
  LineBreakClass previous = Other;       // the class of the last character
  LineBreakClass before_spaces = Other;  // the last class that is not SP
  // The last character's no-break-after flag; set before the first, where
  // no line ends.
  std::uint8_t previous_no_break_after = detail::kNoBreakAfterFlag;
  constexpr std::uint8_t kIdeographMark = kPairMarks[0][static_cast<std::size_t>(ID)][static_cast<std::size_t>(ID)];
  for (std::size_t i = 0; i < size;) {
    if (previous == AL) {
      // Between two ASCII letters no line may end, and a letter leaves the
      // classes behind it as a letter after a letter does: a stretch of them
      // is passed over at once.
      const std::size_t from = i;
      while (i < size && static_cast<std::uint8_t>((s[i] | 0x20) - 'a') < 26) ++i;
      if (i != from) {
        earlier = AL;
        before_spaces = AL;
        previous_no_break_after = 0;
        if (i == size) break;
      }
    } else if (previous == ID) {
      // Between two ideographic characters (ideographs and kana) a line may
      // end unless either list forbids it, and each leaves the classes
      // behind it as one after another does: a stretch of them, in
      // three-byte sequences, is marked in a loop of its own.
      const std::size_t from = i;
      while (i < size && plain_three_byte_sequence(s, i, size)) {
        const std::uint8_t flags = properties.flags(decode_three_bytes(s + i));
        if (PropertyReader::class_of_flags(flags) != ID) break;
        marks[i] = unless_listed(kIdeographMark, previous_no_break_after, flags);
        previous_no_break_after = flags & detail::kNoBreakAfterFlag;
        i += 3;
      }
      if (i != from) {
        earlier = ID;
        before_spaces = ID;
        if (i == size) break;
      }
    } else if (previous == HL) {
      // Between two letters no line may end either: a stretch of letters in
      // two-byte sequences after a Hebrew letter (Hebrew words, the usual
      // case) is passed over, each letter leaving the classes behind it as
      // the general walk would.
      while (i + 1 < size && s[i] >= 0xC2 && s[i] <= 0xDF && (s[i + 1] & 0xC0) == 0x80) {
        const std::uint8_t flags = properties.flags((char32_t{s[i] & 0x1Fu} << 6) | (s[i + 1] & 0x3Fu));
        const LineBreakClass cls = PropertyReader::class_of_flags(flags);
        if (cls != HL && cls != AL) break;
        earlier = previous;
        previous = cls;
        before_spaces = cls;
        previous_no_break_after = flags & detail::kNoBreakAfterFlag;
        i += 2;
      }
      if (i == size) break;
    }
    const std::size_t at = i;
    const std::uint8_t byte = s[i];
    char32_t c = byte;
    if (byte < 0x80) {
      ++i;
    } else if (plain_three_byte_sequence(s, i, size)) {
      c = decode_three_bytes(s + i);
      i += 3;
    } else if (byte >= 0xC2 && byte <= 0xDF && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
      // A two-byte sequence, which is well-formed whenever its lead is.
      c = (char32_t{byte & 0x1Fu} << 6) | (s[i + 1] & 0x3Fu);
      i += 2;
    } else {
      c = next_code_point(text, i);
    }
    // Past the plane every character is of another class.
    if (c > 0xFFFF) return false;
    const std::uint8_t flags = byte < 0x80 ? ascii[byte] : properties.flags(c);
    const LineBreakClass cls = PropertyReader::class_of_flags(flags);
    if (cls == Other) return false;
    if (cls != SP) {
      std::uint8_t mark = BreakTable::kNone;
      if (previous == SP) {
        mark = kPairMarks[1][static_cast<std::size_t>(before_spaces)][static_cast<std::size_t>(cls)];
      } else {
        // A number after a separator, and a hyphen that starts a word, take
        // more context than two neighbours: the iterator decides.
        if (cls == NU && (previous == IS || previous == SY)) return false;
        if (previous == HY) {
          if (earlier == Other || earlier == SP) return false;
          mark = breaks_between(earlier, previous, cls) ? BreakTable::kAllowed : BreakTable::kNone;
        } else {
          mark = kPairMarks[0][static_cast<std::size_t>(previous)][static_cast<std::size_t>(cls)];
        }
      }
      marks[at] = unless_listed(mark, previous_no_break_after, flags);
      before_spaces = cls;
    }
    earlier = previous;
    previous = cls;
    previous_no_break_after = flags & detail::kNoBreakAfterFlag;
  }
  return true;
}

// Marks the line iterator's opportunities in the table, which holds none.
void iterator_breaks(std::string_view text, BreakTable& table) {
  icu::BreakIterator* iterator = line_iterator();
  if (iterator == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) iterator->setText(utext, status);
  if (U_SUCCESS(status)) {
    for (std::int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next()) {
      const auto position = static_cast<std::size_t>(p);
      if (position >= text.size()) break;
      const std::int32_t rule = iterator->getRuleStatus();
      const bool mandatory = rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT;
      if (allow_line_break(text, position))
        table.set(position, mandatory ? BreakTable::kMandatory : BreakTable::kAllowed);
    }
  }
  // The iterator keeps its own shallow copy of the UText; it is given new
  // text before its next use.
  utext_close(utext);
}

}  // namespace

bool allow_line_break(std::string_view text, std::size_t position) {
  if (position == 0 || position >= text.size()) return true;
  std::size_t next = position;
  return allowed_between(code_point_before(text, position), next_code_point(text, next));
}

BreakTable::BreakTable(std::initializer_list<BreakOpportunity> opportunities) {
  std::uint64_t end = 0;
  for (const BreakOpportunity& o : opportunities) end = std::max(end, o.position + 1);
  reset(static_cast<std::size_t>(end));
  for (const BreakOpportunity& o : opportunities) add(o.position, o.mandatory);
}

void BreakTable::add(std::uint64_t position, bool mandatory) {
  if (flags_[position] == kNone) flags_[position] = mandatory ? kMandatory : kAllowed;
}

void find_line_breaks(std::string_view text, BreakTable& table) {
  table.reset(text.empty() ? 0 : text.size() + 1);
  if (text.empty()) return;
  if (!common_class_breaks(text, table)) {
    table.reset(text.size() + 1);
    iterator_breaks(text, table);
  }
  table.set(text.size(), BreakTable::kMandatory);
  add_hyphen_breaks(text, table);
}

std::vector<BreakOpportunity> line_break_opportunities(std::string_view text) {
  BreakTable table;
  find_line_breaks(text, table);
  std::vector<BreakOpportunity> opportunities;
  for (std::size_t p = 0; p < table.size(); ++p) {
    if (table.at(p) != BreakTable::kNone) opportunities.push_back({p, table.at(p) == BreakTable::kMandatory});
  }
  return opportunities;
}

}  // namespace velmora::text

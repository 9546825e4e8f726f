#include "pptx/package/zip_parts.hpp"

#include <unicode/casemap.h>
#include <unicode/errorcode.h>
#include <unicode/ucasemap.h>

#include <cstdint>
#include <cstring>

#include "opc/zip_reader.hpp"

namespace velmora::pptx::package {
namespace {

// Full lower-case mapping (context-sensitive final sigma included) under the
// root locale, in place; invalid UTF-8 cannot reach here (names are decoded
// first). ASCII names, nearly all of them, need no case-mapping library.
void lower_case(std::string& s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return;
  }
  std::string out(s.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = icu::CaseMap::utf8ToLower("", 0, s.data(), static_cast<int32_t>(s.size()), out.data(),
                                        static_cast<int32_t>(out.size()), nullptr, status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = icu::CaseMap::utf8ToLower("", 0, s.data(), static_cast<int32_t>(s.size()), out.data(),
                                  static_cast<int32_t>(out.size()), nullptr, status);
  }
  if (U_FAILURE(status)) return;
  out.resize(static_cast<std::size_t>(n));
  s = std::move(out);
}

// Lower-cases the ASCII letters of `s`, which holds ASCII alone but for a
// backslash; false, with `s` unspecified, when it holds a byte above ASCII or
// a backslash. Eight bytes at a time: in a word of ASCII bytes, adding to
// each byte carries into no other.
bool lower_case_plain_ascii(std::string& s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  char* p = s.data();
  std::size_t i = 0;
  for (; s.size() - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & kTops) return false;
    // A byte equal to '\\' is zero after the xor and gets its top bit set
    // below; a byte may be marked wrongly only above a marked one, so any
    // mark means a backslash is there.
    const std::uint64_t x = word ^ (kOnes * '\\');
    if ((x - kOnes) & ~x & kTops) return false;
    // The top bit of each byte from 'A' on, less those from '[' on.
    const std::uint64_t upper = (word + kOnes * (0x80 - 'A')) & ~(word + kOnes * (0x80 - '[')) & kTops;
    word |= upper >> 2;
    std::memcpy(p + i, &word, 8);
  }
  for (; i < s.size(); ++i) {
    const char c = p[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
    if (c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c + 32);
  }
  return true;
}

// The key of a name that is already in normal form but for its case (ASCII,
// '/' between non-empty segments, none starting with '.', no drive), as
// nearly every stored name is: the name lower-cased, written over `key`.
// False for any other name, which takes the general path.
bool plain_key(std::string_view name, std::string& key) {
  if (name.empty() || name.back() == '/' || (name.size() >= 2 && name[1] == ':')) return false;
  // Every segment starts with neither '/' nor '.': the first, and each one
  // after a '/' (never the last byte).
  if (name[0] == '/' || name[0] == '.') return false;
  for (std::size_t at = name.find('/'); at != std::string_view::npos; at = name.find('/', at + 1))
    if (name[at + 1] == '/' || name[at + 1] == '.') return false;
  key.assign(name);
  return lower_case_plain_ascii(key);
}

}  // namespace

bool normalize_zip_entry_path_into(std::string_view name, std::string& key) {
  if (plain_key(name, key)) return true;
  const auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  if (!name.empty() && is_slash(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  // The segments between slashes of either kind, empty and "." ones left
  // out, joined by '/'.
  key.clear();
  key.reserve(name.size());
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_slash(name[end])) ++end;
    const std::string_view seg = name.substr(start, end - start);
    if (seg == "..") return false;
    if (!seg.empty() && seg != ".") {
      if (!key.empty()) key.push_back('/');
      key.append(seg);
    }
    start = end + 1;
  }
  if (key.empty()) return false;
  lower_case(key);
  return true;
}

std::optional<std::string> normalize_zip_entry_path(std::string_view name) {
  std::string key;
  if (!normalize_zip_entry_path_into(name, key)) return std::nullopt;
  return key;
}

std::expected<std::vector<opc::PackagePart>, std::string> read_zip_parts(std::span<const std::uint8_t> bytes) {
  return opc::read_zip_parts(bytes, &normalize_zip_entry_path_into);
}

std::expected<std::vector<opc::PackagePart>, std::string> read_zip_entries(std::span<const std::uint8_t> bytes) {
  return opc::read_zip_entries(bytes, &normalize_zip_entry_path_into);
}

}  // namespace velmora::pptx::package

#include "pptx/package/zip_parts.hpp"

#include <unicode/casemap.h>
#include <unicode/errorcode.h>
#include <unicode/ucasemap.h>

#include "opc/zip_reader.hpp"

namespace velmora::pptx::package {
namespace {

// Full lower-case mapping (context-sensitive final sigma included) under the
// root locale; invalid UTF-8 cannot reach here (names are decoded first).
std::string lower_case(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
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
  if (U_FAILURE(status)) return std::string(s);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::optional<std::string> normalize_zip_entry_path(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path[0] == '/') return std::nullopt;
  if (path.size() >= 2 && path[1] == ':') return std::nullopt;
  std::string joined;
  std::size_t start = 0;
  bool any = false;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view seg(path.data() + start, end - start);
    if (seg == "..") return std::nullopt;
    if (!seg.empty() && seg != ".") {
      if (any) joined.push_back('/');
      joined.append(seg);
      any = true;
    }
    start = end + 1;
  }
  if (!any) return std::nullopt;
  return lower_case(joined);
}

std::expected<std::vector<opc::PackagePart>, std::string> read_zip_parts(std::span<const std::uint8_t> bytes) {
  return opc::read_zip_parts(bytes, &normalize_zip_entry_path);
}

std::expected<std::vector<opc::PackagePart>, std::string> read_zip_entries(std::span<const std::uint8_t> bytes) {
  return opc::read_zip_entries(bytes, &normalize_zip_entry_path);
}

}  // namespace velmora::pptx::package

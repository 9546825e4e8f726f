#include "json/writer.hpp"

#include <algorithm>

namespace velmora::json {

void TextWriter::put_string(std::string_view s) {
    // Strings are escaped straight into the buffer; long ones in chunks so the
    // worst-case room (6 bytes per input byte) stays small.
    constexpr std::size_t chunk = 4096;
    const std::size_t first = std::min(s.size(), chunk);
    const bool comma = need_comma_;
    emit(first * 6 + 3, [&](char* p) {
        if (comma) *p++ = ',';
        *p++ = '"';
        p = write_escaped(p, s.substr(0, first));
        if (first == s.size()) *p++ = '"';
        return p;
    });
    if (first == s.size()) return;
    for (std::size_t i = first; i < s.size(); i += chunk) {
        const std::size_t n = std::min(chunk, s.size() - i);
        emit(n * 6 + 1, [&](char* p) {
            p = write_escaped(p, s.substr(i, n));
            if (i + n == s.size()) *p++ = '"';
            return p;
        });
    }
}

}  // namespace velmora::json

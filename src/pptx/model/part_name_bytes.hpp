#pragma once
// Finds the bytes of a part name that its check looks at one by one, sixteen
// at a time: with SSE2 in one pass of byte compares, elsewhere from the byte
// table.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::pptx::model::part_name_bytes {

// A bit for each of the 16 bytes at `p` that is '/', '.', ':', a backslash,
// a control byte or DEL (bit i for p[i]). `p` must have 16 readable bytes.
inline std::uint32_t special_bytes(const char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  // A control byte is one no larger than 0x1F, compared unsigned.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i marks = _mm_or_si128(_mm_or_si128(is('/'), is('.')), _mm_or_si128(is(':'), is('\\')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(marks, is('\x7F')), control)));
#else
  std::uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '.' || c == ':' || c == '\\') mask |= 1u << i;
  }
  return mask;
#endif
}

}  // namespace velmora::pptx::model::part_name_bytes

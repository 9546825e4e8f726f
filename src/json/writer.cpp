#include "json/writer.hpp"

#include <algorithm>
#include <new>

#include "json/base64.hpp"
#include "json/spill_area.hpp"

namespace velmora::json {

TextWriter::~TextWriter() {
  if (open_room_ || spill_) {
    try {
      settle();
    } catch (const std::bad_alloc&) {
      // Out of memory while moving spilled text into `out`: `out` keeps
      // the text it held before the spill.
    }
  }
  delete spill_;
}

char* TextWriter::room(std::size_t n) {
  std::string& out = *out_;
  if (spill_) {
    cur_ = spill_->room(cur_, n);
    end_ = spill_->end();
    return cur_;
  }
  const std::size_t used = open_room_ ? static_cast<std::size_t>(cur_ - out.data()) : out.size();
  if (used + n > out.capacity()) {
    if (open_room_) out.resize(used);
    open_room_ = false;
    // A large text goes on in a spill area; the text so far stays in `out`.
    if ((spill_ = SpillArea::open(used, n).release())) {
      cur_ = spill_->begin();
      end_ = spill_->end();
      return cur_;
    }
    out.reserve(std::max(used + n, 2 * out.capacity()));
  }
  // Hand out the whole capacity as room; settle() cuts it back.
  const std::size_t capacity = out.capacity();
  out.resize_and_overwrite(capacity, [capacity](char*, std::size_t) { return capacity; });
  open_room_ = true;
  cur_ = out.data() + used;
  end_ = out.data() + out.size();
  return cur_;
}

void TextWriter::settle() {
  std::string& out = *out_;
  if (spill_) {
    spill_->move_into(out, cur_);
    delete spill_;
    spill_ = nullptr;
    cur_ = end_ = out.data() + out.size();
    return;
  }
  if (open_room_) {
    out.resize(static_cast<std::size_t>(cur_ - out.data()));
    open_room_ = false;
  }
  cur_ = end_ = out.data() + out.size();
}

void TextWriter::base64(std::span<const std::uint8_t> bytes) {
  value_in_place(base64_encoded_length(bytes.size()) + 2, [&](char* p) {
    *p++ = '"';
    p = write_base64(p, bytes);
    *p = '"';
    return p + 1;
  });
}

void TextWriter::put_string(std::string_view s, char suffix) {
  const bool comma = need_comma_;
  const std::size_t n = s.size();
  const std::size_t tail = suffix ? 2 : 1;
  if (n <= short_string) {
    // Escaped straight into room for the worst case.
    piece(n * 6 + 2 + tail, [&](char* p) {
      *p = ',';
      p += comma;
      *p++ = '"';
      p = write_escaped(p, s);
      p[0] = '"';
      p[1] = suffix;
      return p + tail;
    });
    return;
  }
  // Long strings: each run of bytes that need no escape in one piece, then
  // the escape of the byte that ends it. The pieces make one value.
  ++depth_;
  piece(2, [&](char* p) {
    *p = ',';
    p += comma;
    *p = '"';
    return p + 1;
  });
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = find_escape(s, i);
    piece(j - i, [&](char* p) {
      std::memcpy(p, s.data() + i, j - i);
      return p + (j - i);
    });
    if (j == n) break;
    piece(6, [&](char* p) { return write_escape(p, static_cast<unsigned char>(s[j])); });
    i = j + 1;
  }
  piece(2, [&](char* p) {
    p[0] = '"';
    p[1] = suffix;
    return p + tail;
  });
  if (--depth_ == 0) settle();
}

}  // namespace velmora::json

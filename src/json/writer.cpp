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

void TextWriter::compare_window() {
  std::string& out = *out_;
  const std::size_t n = open_room_ ? static_cast<std::size_t>(cur_ - out.data()) : out.size();
  if (!mismatch_) {
    mismatch_ = n > expected_.size() - matched_ || std::memcmp(out.data(), expected_.data() + matched_, n) != 0;
    matched_ += mismatch_ ? 0 : n;
  }
  out.clear();
  open_room_ = false;
}

char* TextWriter::room(std::size_t n) {
  std::string& out = *out_;
  if (matching_) {
    compare_window();
    out.reserve(std::max(n, match_window));
    out.resize_and_overwrite(out.capacity(), [](char*, std::size_t size) { return size; });
    open_room_ = true;
    cur_ = out.data();
    end_ = out.data() + out.size();
    return cur_;
  }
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
  if (matching_) {
    compare_window();
    cur_ = end_ = out.data();
    return;
  }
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
  // Whole groups of three bytes, so that the stretches' Base64 texts join up.
  const std::size_t stretch = matching_ ? match_window / 4 * 3 : bytes.size();
  if (bytes.size() <= stretch) {
    value_in_place(base64_encoded_length(bytes.size()) + 2, [&](char* p) {
      *p++ = '"';
      p = write_base64(p, bytes);
      *p = '"';
      return p + 1;
    });
    return;
  }
  const bool comma = need_comma_;
  ++depth_;
  piece(2, [&](char* p) {
    *p = ',';
    p += comma;
    *p = '"';
    return p + 1;
  });
  for (std::size_t i = 0; i < bytes.size(); i += stretch) {
    const auto part = bytes.subspan(i, std::min(stretch, bytes.size() - i));
    piece(base64_encoded_length(part.size()), [&](char* p) { return write_base64(p, part); });
  }
  piece(1, [](char* p) {
    *p = '"';
    return p + 1;
  });
  value_done();
  if (--depth_ == 0) settle();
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
    // Comparing, a long run goes through the window a stretch at a time.
    for (std::size_t k = i; k < j;) {
      const std::size_t m = matching_ ? std::min(j - k, match_window) : j - k;
      piece(m, [&](char* p) {
        std::memcpy(p, s.data() + k, m);
        return p + m;
      });
      k += m;
    }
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

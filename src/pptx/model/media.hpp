#pragma once
// A media part of the package (an image or another embedded file).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/record.hpp"
namespace velmora::pptx::model {

// A media part's content. Most media are stored in the archive without
// compression, and pictures are large: such a part views its entry's bytes
// where they lie (checked against the entry's size and CRC-32 when the
// package was read) instead of holding a copy. `keep` holds the archive when
// the package shares it; a package read over borrowed bytes relies, as for its
// source parts, on the caller keeping them for as long as it lives. Any other
// content is held in a vector of its own. Copies view the same bytes.
class MediaBytes {
 public:
  MediaBytes() = default;
  // Implicit, so that bytes are given as a vector is.
  MediaBytes(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)) {}
  MediaBytes(std::initializer_list<std::uint8_t> bytes) : owned_(bytes) {}

  static MediaBytes viewing(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> keep) {
    MediaBytes m;
    m.view_ = bytes;
    m.keep_ = std::move(keep);
    m.viewing_ = true;
    return m;
  }

  std::span<const std::uint8_t> span() const { return viewing_ ? view_ : std::span<const std::uint8_t>(owned_); }
  const std::uint8_t* data() const { return span().data(); }
  std::size_t size() const { return span().size(); }
  bool empty() const { return span().empty(); }
  auto begin() const { return span().begin(); }
  auto end() const { return span().end(); }

  friend bool operator==(const MediaBytes& a, const MediaBytes& b) { return std::ranges::equal(a.span(), b.span()); }

 private:
  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> view_;
  std::shared_ptr<const void> keep_;
  bool viewing_ = false;
};

struct MediaPart {
  std::string partPath;
  std::string contentType;
  MediaBytes bytes;

  bool operator==(const MediaPart&) const = default;
};

}  // namespace velmora::pptx::model

// The bytes are written as one Base64 string and read from Base64 or from an
// array of integers 0..255.
template <>
struct velmora::json::codec<velmora::pptx::model::MediaBytes> {
  using Bytes = velmora::pptx::model::MediaBytes;
  template <class Sink>
  static void write(Sink& s, const Bytes& v) {
    bytes_codec::write(s, v.span());
  }
  static bool read(Reader& r, Bytes& out) {
    std::vector<std::uint8_t> bytes;
    if (!bytes_codec::read(r, bytes)) return false;
    out = Bytes(std::move(bytes));
    return true;
  }
  template <class C>
    requires std::is_same_v<std::remove_const_t<C>, Content>
  static bool read(C& c, Bytes& out, Error& err) {
    std::vector<std::uint8_t> bytes;
    if (!bytes_codec::read(c, bytes, err)) return false;
    out = Bytes(std::move(bytes));
    return true;
  }
  static bool empty(const Bytes& v) { return v.empty(); }
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::MediaPart> {
  using R = velmora::pptx::model::MediaPart;
  static constexpr std::string_view name = "MediaPart";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("contentType", &R::contentType),
      json::member("bytes", &R::bytes),
  };
};

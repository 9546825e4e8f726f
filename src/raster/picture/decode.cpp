#include "raster/picture/decode.hpp"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace velmora::raster {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::optional<ImageHeader> header_of(std::uint64_t width, std::uint64_t height) {
  if (width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
  return ImageHeader{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 4 * width * height};
}

// ---------------------------------------------------------------- PNG

// The eXIf chunk's data, if any, before the image data.
Bytes png_exif(Bytes bytes) {
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = be32(bytes.data() + at);
    if (length > bytes.size() - at - 12) break;
    const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
    if (std::memcmp(type, "eXIf", 4) == 0) return bytes.subspan(at + 8, length);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  return {};
}

struct PngReader {
  png_image image;
  explicit PngReader(Bytes bytes) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ok = png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
  }
  ~PngReader() { png_image_free(&image); }
  bool ok = false;
};

std::optional<ImageHeader> png_header(Bytes bytes) {
  PngReader reader(bytes);
  if (!reader.ok) return std::nullopt;
  return header_of(reader.image.width, reader.image.height);
}

std::optional<DecodedImage> png_decode(Bytes bytes) {
  PngReader reader(bytes);
  if (!reader.ok) return std::nullopt;
  reader.image.format = PNG_FORMAT_RGBA;
  DecodedImage out{reader.image.width, reader.image.height, {}};
  out.rgba.resize(PNG_IMAGE_SIZE(reader.image));
  if (!png_image_finish_read(&reader.image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return apply_orientation(std::move(out), exif_orientation(png_exif(bytes)));
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr, int) {}

// Reads the header, and with `out` set the pixels too. Only plain locals
// live across the jump.
bool jpeg_read(Bytes bytes, ImageHeader* header, DecodedImage* out, std::vector<std::uint8_t>* exif) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = static_cast<long>(decoder_allocation_limit);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (header != nullptr) *header = {info.image_width, info.image_height, 4ull * info.image_width * info.image_height};
  if (out != nullptr) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
        exif->assign(m->data, m->data + m->data_length);
        break;
      }
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out->width = info.output_width;
    out->height = info.output_height;
    out->rgba.resize(4ull * out->width * out->height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out->rgba.data() + 4ull * out->width * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    if (cmyk) {
      // Adobe writes CMYK inverted; others store ink amounts.
      const bool inverted = info.saw_Adobe_marker;
      for (std::size_t i = 0; i < out->rgba.size(); i += 4) {
        std::uint8_t* p = out->rgba.data() + i;
        const std::uint32_t k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
          const std::uint32_t ink = inverted ? p[c] : 255u - p[c];
          p[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
        p[3] = 255;
      }
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<ImageHeader> jpeg_header(Bytes bytes) {
  ImageHeader header;
  if (!jpeg_read(bytes, &header, nullptr, nullptr)) return std::nullopt;
  return header;
}

std::optional<DecodedImage> jpeg_decode(Bytes bytes) {
  DecodedImage out;
  std::vector<std::uint8_t> exif;
  if (!jpeg_read(bytes, nullptr, &out, &exif)) return std::nullopt;
  return apply_orientation(std::move(out), exif_orientation(exif));
}

// ---------------------------------------------------------------- GIF

struct MemoryCursor {
  Bytes bytes;
  std::size_t at = 0;
};

int gif_input(GifFileType* gif, GifByteType* buffer, int length) {
  auto* cursor = static_cast<MemoryCursor*>(gif->UserData);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), cursor->bytes.size() - cursor->at);
  if (n > 0) std::memcpy(buffer, cursor->bytes.data() + cursor->at, n);
  cursor->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

GifHandle gif_open(MemoryCursor& cursor) {
  int error = 0;
  return GifHandle(DGifOpen(&cursor, gif_input, &error));
}

std::optional<ImageHeader> gif_header(Bytes bytes) {
  MemoryCursor cursor{bytes};
  GifHandle gif = gif_open(cursor);
  if (!gif) return std::nullopt;
  return header_of(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                   static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));
}

// The first frame only, placed on the logical screen.
std::optional<DecodedImage> gif_decode(Bytes bytes) {
  MemoryCursor cursor{bytes};
  GifHandle gif = gif_open(cursor);
  if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0) return std::nullopt;
  DecodedImage out{static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight), {}};
  out.rgba.assign(4ull * out.width * out.height, 0);
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) return std::nullopt;
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr) {
        GraphicsControlBlock block;
        if (DGifExtensionToGCB(extension[0], extension + 1, &block) == GIF_OK) transparent = block.TransparentColor;
      }
      while (extension != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0) return std::nullopt;
    // A frame far larger than the screen costs decoding time for nothing.
    if (static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height) > 33'554'432) {
      return std::nullopt;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    auto put_row = [&](int row) {
      const int y = frame.Top + row;
      if (y < 0 || y >= gif->SHeight) return;
      for (int i = 0; i < frame.Width; ++i) {
        const int x = frame.Left + i;
        if (x < 0 || x >= gif->SWidth || line[i] == transparent || line[i] >= colors->ColorCount) continue;
        const GifColorType c = colors->Colors[line[i]];
        std::uint8_t* p = out.rgba.data() + 4 * (static_cast<std::size_t>(y) * out.width + static_cast<std::size_t>(x));
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        p[3] = 255;
      }
    };
    if (frame.Interlace) {
      static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int row = start[pass]; row < frame.Height; row += step[pass]) {
          if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
          put_row(row);
        }
      }
    } else {
      for (int row = 0; row < frame.Height; ++row) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        put_row(row);
      }
    }
    return out;
  }
}

// ---------------------------------------------------------------- WebP

Bytes webp_exif(Bytes bytes) {
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t length = le32(bytes.data() + at + 4);
    if (length > bytes.size() - at - 8) break;
    if (std::memcmp(bytes.data() + at, "EXIF", 4) == 0) return bytes.subspan(at + 8, length);
    at += 8 + static_cast<std::size_t>(length) + (length & 1u);
  }
  return {};
}

std::optional<ImageHeader> webp_header(Bytes bytes) {
  int width = 0, height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return std::nullopt;
  return header_of(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
}

std::optional<DecodedImage> webp_decode(Bytes bytes) {
  const auto header = webp_header(bytes);
  if (!header) return std::nullopt;
  DecodedImage out{header->width, header->height, std::vector<std::uint8_t>(header->output_bytes)};
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(),
                         static_cast<int>(4 * out.width)) == nullptr) {
    return std::nullopt;
  }
  return apply_orientation(std::move(out), exif_orientation(webp_exif(bytes)));
}

// ---------------------------------------------------------------- TIFF

tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size) {
  auto* cursor = static_cast<MemoryCursor*>(handle);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max<tmsize_t>(size, 0)), cursor->bytes.size() - cursor->at);
  if (n > 0) std::memcpy(buffer, cursor->bytes.data() + cursor->at, n);
  cursor->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* cursor = static_cast<MemoryCursor*>(handle);
  std::uint64_t base = whence == SEEK_CUR ? cursor->at : whence == SEEK_END ? cursor->bytes.size() : 0;
  const std::uint64_t target = base + offset;
  if (target > cursor->bytes.size()) return static_cast<toff_t>(-1);
  cursor->at = static_cast<std::size_t>(target);
  return target;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<MemoryCursor*>(handle)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}
int tiff_silence(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle tiff_open(MemoryCursor& cursor) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(decoder_allocation_limit));
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_silence, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_silence, nullptr);
  TiffHandle tiff(TIFFClientOpenExt("picture", "rm", &cursor, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                    tiff_map, tiff_unmap, options));
  TIFFOpenOptionsFree(options);
  return tiff;
}

std::optional<ImageHeader> tiff_header(Bytes bytes) {
  MemoryCursor cursor{bytes};
  TiffHandle tiff = tiff_open(cursor);
  std::uint32_t width = 0, height = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    return std::nullopt;
  }
  return header_of(width, height);
}

std::optional<DecodedImage> tiff_decode(Bytes bytes) {
  MemoryCursor cursor{bytes};
  TiffHandle tiff = tiff_open(cursor);
  std::uint32_t width = 0, height = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  // The reader turns the picture to top-left origin itself.
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    return std::nullopt;
  }
  // The reader hands out premultiplied colour, whichever alpha the file
  // stores; the pictures pipeline wants it straight.
  DecodedImage out{width, height, std::vector<std::uint8_t>(4 * raster.size())};
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    const std::uint32_t a = TIFFGetA(p);
    auto straight = [a](std::uint32_t c) {
      if (a == 255) return static_cast<std::uint8_t>(c);
      if (a == 0) return std::uint8_t{0};
      return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out.rgba[4 * i] = straight(TIFFGetR(p));
    out.rgba[4 * i + 1] = straight(TIFFGetG(p));
    out.rgba[4 * i + 2] = straight(TIFFGetB(p));
    out.rgba[4 * i + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

// ---------------------------------------------------------------- BMP

// Uncompressed BMP (1, 4, 8, 16, 24, 32 bits; 16 and 32 also with bit-field
// masks). Every offset is checked against the file before it is read.
struct BmpLayout {
  std::int64_t width = 0, height = 0;  // height < 0: rows top to bottom
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t data_offset = 0;
  std::uint32_t header_size = 0;
  std::uint32_t palette_count = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
};

std::optional<BmpLayout> bmp_layout(Bytes bytes) {
  if (bytes.size() < 26 || !starts_with(bytes, {'B', 'M'})) return std::nullopt;
  BmpLayout l;
  l.data_offset = le32(bytes.data() + 10);
  l.header_size = le32(bytes.data() + 14);
  const std::uint8_t* h = bytes.data() + 14;
  if (l.header_size == 12) {
    l.width = le16(h + 4);
    l.height = static_cast<std::int16_t>(le16(h + 6));
    l.bits = le16(h + 10);
  } else if (l.header_size >= 40 && bytes.size() >= 14 + std::size_t{40}) {
    l.width = static_cast<std::int32_t>(le32(h + 4));
    l.height = static_cast<std::int32_t>(le32(h + 8));
    l.bits = le16(h + 14);
    l.compression = le32(h + 16);
    l.palette_count = le32(h + 32);
    if (l.compression == 3 || l.compression == 6) {
      const std::size_t masks_at = l.header_size >= 52 ? 14 + 40 : 14 + l.header_size;
      const std::size_t mask_count = l.compression == 6 || l.header_size >= 56 ? 4 : 3;
      if (bytes.size() < masks_at + 4 * mask_count) return std::nullopt;
      for (std::size_t i = 0; i < mask_count; ++i) l.masks[i] = le32(bytes.data() + masks_at + 4 * i);
    }
  } else {
    return std::nullopt;
  }
  const bool bit_fields = l.compression == 3 || l.compression == 6;
  if (l.width <= 0 || l.height == 0 || l.height == INT32_MIN) return std::nullopt;
  if (!(l.compression == 0 || (bit_fields && (l.bits == 16 || l.bits == 32)))) return std::nullopt;
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) return std::nullopt;
  return l;
}

std::optional<ImageHeader> bmp_header(Bytes bytes) {
  const auto l = bmp_layout(bytes);
  if (!l) return std::nullopt;
  return header_of(static_cast<std::uint64_t>(l->width), static_cast<std::uint64_t>(std::abs(l->height)));
}

std::uint8_t mask_value(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctz(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

std::optional<DecodedImage> bmp_decode(Bytes bytes) {
  const auto l = bmp_layout(bytes);
  if (!l) return std::nullopt;
  const std::uint64_t width = static_cast<std::uint64_t>(l->width);
  const std::uint64_t height = static_cast<std::uint64_t>(std::abs(l->height));
  const std::uint64_t stride = (width * l->bits + 31) / 32 * 4;
  if (l->data_offset > bytes.size() || stride * height > bytes.size() - l->data_offset) return std::nullopt;
  std::vector<std::array<std::uint8_t, 4>> palette;
  if (l->bits <= 8) {
    const std::size_t entry = l->header_size == 12 ? 3 : 4;
    const std::size_t count = l->palette_count == 0 ? (1u << l->bits) : std::min<std::size_t>(l->palette_count, 256);
    const std::size_t at = 14 + static_cast<std::size_t>(l->header_size);
    if (at > bytes.size() || count * entry > bytes.size() - at) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = bytes.data() + at + i * entry;
      palette.push_back({p[2], p[1], p[0], 255});
    }
  }
  std::uint32_t masks[4] = {l->masks[0], l->masks[1], l->masks[2], l->masks[3]};
  if (l->compression == 0 && l->bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  DecodedImage out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  out.rgba.resize(4 * width * height);
  bool any_alpha = false;
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* src = bytes.data() + l->data_offset + row * stride;
    const std::uint64_t y = l->height < 0 ? row : height - 1 - row;
    std::uint8_t* dst = out.rgba.data() + 4 * y * width;
    for (std::uint64_t x = 0; x < width; ++x, dst += 4) {
      if (l->bits <= 8) {
        const std::uint64_t bit = x * l->bits;
        const std::uint32_t index = (src[bit / 8] >> (8 - l->bits - bit % 8)) & ((1u << l->bits) - 1);
        const auto c = index < palette.size() ? palette[index] : std::array<std::uint8_t, 4>{0, 0, 0, 255};
        std::memcpy(dst, c.data(), 4);
      } else if (l->bits == 24) {
        const std::uint8_t* p = src + 3 * x;
        dst[0] = p[2];
        dst[1] = p[1];
        dst[2] = p[0];
        dst[3] = 255;
      } else if (l->bits == 32 && l->compression == 0) {
        const std::uint8_t* p = src + 4 * x;
        dst[0] = p[2];
        dst[1] = p[1];
        dst[2] = p[0];
        dst[3] = p[3];
        any_alpha = any_alpha || p[3] != 0;
      } else {
        const std::uint32_t pixel = l->bits == 16 ? le16(src + 2 * x) : le32(src + 4 * x);
        dst[0] = mask_value(pixel, masks[0]);
        dst[1] = mask_value(pixel, masks[1]);
        dst[2] = mask_value(pixel, masks[2]);
        dst[3] = masks[3] == 0 ? 255 : mask_value(pixel, masks[3]);
      }
    }
  }
  // A 32-bit picture whose fourth bytes are all 0 carries no alpha.
  if (l->bits == 32 && l->compression == 0 && !any_alpha) {
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  }
  return out;
}

}  // namespace

std::optional<ImageFormat> sniff_image(Bytes bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::png;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return ImageFormat::jpeg;
  if (starts_with(bytes, {'G', 'I', 'F', '8'})) return ImageFormat::gif;
  if (bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return ImageFormat::webp;
  }
  if (starts_with(bytes, {'I', 'I', 42, 0}) || starts_with(bytes, {'M', 'M', 0, 42}) ||
      starts_with(bytes, {'I', 'I', 43, 0}) || starts_with(bytes, {'M', 'M', 0, 43})) {
    return ImageFormat::tiff;
  }
  if (starts_with(bytes, {'B', 'M'})) return ImageFormat::bmp;
  return std::nullopt;
}

std::optional<ImageHeader> read_image_header(ImageFormat format, Bytes bytes) {
  switch (format) {
    case ImageFormat::png:
      return png_header(bytes);
    case ImageFormat::jpeg:
      return jpeg_header(bytes);
    case ImageFormat::gif:
      return gif_header(bytes);
    case ImageFormat::webp:
      return webp_header(bytes);
    case ImageFormat::tiff:
      return tiff_header(bytes);
    case ImageFormat::bmp:
      return bmp_header(bytes);
  }
  return std::nullopt;
}

std::optional<DecodedImage> decode_image(ImageFormat format, Bytes bytes) {
  switch (format) {
    case ImageFormat::png:
      return png_decode(bytes);
    case ImageFormat::jpeg:
      return jpeg_decode(bytes);
    case ImageFormat::gif:
      return gif_decode(bytes);
    case ImageFormat::webp:
      return webp_decode(bytes);
    case ImageFormat::tiff:
      return tiff_decode(bytes);
    case ImageFormat::bmp:
      return bmp_decode(bytes);
  }
  return std::nullopt;
}

int exif_orientation(Bytes exif) {
  if (starts_with(exif, {'E', 'x', 'i', 'f', 0, 0})) exif = exif.subspan(6);
  if (exif.size() < 8) return 1;
  const bool little = starts_with(exif, {'I', 'I', 42, 0});
  if (!little && !starts_with(exif, {'M', 'M', 0, 42})) return 1;
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? le16(exif.data() + at) : static_cast<std::uint32_t>((exif[at] << 8) | exif[at + 1]);
  };
  auto u32 = [&](std::size_t at) { return little ? le32(exif.data() + at) : be32(exif.data() + at); };
  const std::uint64_t ifd = u32(4);
  if (ifd + 2 > exif.size()) return 1;
  const std::uint32_t count = u16(static_cast<std::size_t>(ifd));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = ifd + 2 + 12ull * i;
    if (entry + 12 > exif.size()) return 1;
    const auto at = static_cast<std::size_t>(entry);
    if (u16(at) == 0x0112 && u16(at + 2) == 3) {
      const std::uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

DecodedImage apply_orientation(DecodedImage image, int orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const std::size_t w = image.width, h = image.height;
  const bool swap = orientation >= 5;
  const std::size_t ow = swap ? h : w, oh = swap ? w : h;
  std::vector<std::uint8_t> out(image.rgba.size());
  for (std::size_t y = 0; y < oh; ++y) {
    for (std::size_t x = 0; x < ow; ++x) {
      // The stored pixel that shows at (x, y) once upright.
      std::size_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(out.data() + 4 * (y * ow + x), image.rgba.data() + 4 * (sy * w + sx), 4);
    }
  }
  return {static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh), std::move(out)};
}

}  // namespace velmora::raster

#pragma once
// Small pictures in every decoded format, written with the format libraries,
// for the picture tests.
#include <gif_lib.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "raster/pixels.hpp"
#include "raster/png/encode.hpp"

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;

// Straight RGBA pixels, row by row.
struct Picture {
  int width = 0, height = 0;
  Bytes rgba;
};

inline Picture two_colour(int width, int height, std::array<std::uint8_t, 4> left, std::array<std::uint8_t, 4> right) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto& c = x < width / 2 ? left : right;
      p.rgba.insert(p.rgba.end(), c.begin(), c.end());
    }
  return p;
}

inline Bytes png_of(const Picture& p) {
  raster::Surface s = raster::make_surface(CAIRO_FORMAT_ARGB32, p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* c = p.rgba.data() + 4 * (y * p.width + x);
      raster::argb_row(s.get(), y)[x] =
          raster::pack_argb(raster::premultiply_channel(c[0], c[3]), raster::premultiply_channel(c[1], c[3]),
                            raster::premultiply_channel(c[2], c[3]), c[3]);
    }
  cairo_surface_mark_dirty(s.get());
  return *raster::encode_png(s.get());
}

inline void put_be32(Bytes& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, libdeflate_crc32(0, out.data() + start, data.size() + 4));
}

// A black one-bit greyscale PNG of any size, cheap to write; without
// `with_data` it holds no image data (only its header can be read).
inline Bytes large_png(std::uint32_t width, std::uint32_t height, bool with_data = true) {
  Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
  Bytes header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {1, 0, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  if (with_data) {
    const std::size_t row = 1 + (width + 7) / 8;
    const Bytes raw(row * height, 0);
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    Bytes z(libdeflate_zlib_compress_bound(c, raw.size()));
    z.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), z.data(), z.size()));
    libdeflate_free_compressor(c);
    put_chunk(out, "IDAT", z);
  }
  put_chunk(out, "IEND", {});
  return out;
}

// An EXIF block (little-endian TIFF structure) holding one orientation.
inline Bytes exif_with_orientation(std::uint16_t orientation) {
  return {'E', 'x',  'i',  'f', 0,
          0,   'I',  'I',  42,  0,
          8,   0,    0,    0,   1,
          0,   0x12, 0x01, 3,   0,
          1,   0,    0,    0,   static_cast<std::uint8_t>(orientation),
          0,   0,    0,    0,   0,
          0,   0};
}

inline Bytes jpeg_of(const Picture& p, std::optional<std::uint16_t> orientation = std::nullopt) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    const Bytes exif = exif_with_orientation(*orientation);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(p.rgba.data()) + 4 * p.width * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

inline Bytes webp_of(const Picture& p) {
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), p.width, p.height, 4 * p.width, &output);
  Bytes out(output, output + size);
  WebPFree(output);
  return out;
}

inline int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Palette picture: colour 0 transparent, colours 1 and 2 as given.
inline Bytes gif_of(int width, int height, const std::vector<std::uint8_t>& indices, GifColorType one,
                    GifColorType two) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  GifColorType colors[4] = {{0, 0, 0}, one, two, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  GraphicsControlBlock block{0, false, 0, 0};
  GifByteType extension[4];
  EGifGCBToExtension(&block, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  for (int y = 0; y < height; ++y) {
    std::vector<GifPixelType> row(indices.begin() + y * width, indices.begin() + (y + 1) * width);
    EGifPutLine(gif, row.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

inline Bytes tiff_of(const Picture& p) {
  const auto path = std::filesystem::temp_directory_path() / ("velmora-raster-" + std::to_string(::getpid()) + ".tif");
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  for (int y = 0; y < p.height; ++y) {
    TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(p.rgba.data()) + 4 * p.width * y, static_cast<std::uint32_t>(y));
  }
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  Bytes out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return out;
}

}  // namespace velmora::test

// Fuzzes the package loader through the slide content readers: the input
// becomes the first slide part of a real sample deck (the other parts stay as
// they are), so every mutation reaches the shape-tree, text, colour, fill,
// geometry and effect readers under the default parse limits.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "run_limits.hpp"

namespace {

using velmora::opc::PackagePart;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A stored (uncompressed) archive of the parts, in order.
std::vector<std::uint8_t> stored_zip(const std::vector<PackagePart>& parts) {
  std::vector<std::uint8_t> out, directory;
  for (const auto& part : parts) {
    const auto crc = static_cast<std::uint32_t>(crc32(0, part.data.data(), static_cast<uInt>(part.data.size())));
    const auto size = static_cast<std::uint32_t>(part.data.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto name_length = static_cast<std::uint32_t>(part.name.size());
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);
    put32(out, crc), put32(out, size), put32(out, size);
    put16(out, name_length), put16(out, 0);
    out.insert(out.end(), part.name.begin(), part.name.end());
    out.insert(out.end(), part.data.begin(), part.data.end());
    put32(directory, 0x02014b50);
    put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
    put16(directory, 0), put16(directory, 0x21);
    put32(directory, crc), put32(directory, size), put32(directory, size);
    put16(directory, name_length), put16(directory, 0), put16(directory, 0);
    put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
    directory.insert(directory.end(), part.name.begin(), part.name.end());
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0);
  put16(out, static_cast<std::uint32_t>(parts.size())), put16(out, static_cast<std::uint32_t>(parts.size()));
  put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, directory_offset);
  put16(out, 0);
  return out;
}

const std::vector<PackagePart>& sample_parts() {
  static const std::vector<PackagePart> parts = [] {
    std::ifstream in(VELMORA_SHARED_DIR "/corpus/pptx/shp-shapes.pptx", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = velmora::pptx::package::read_zip_parts(bytes);
    if (!read) __builtin_trap();
    return std::move(*read);
  }();
  return parts;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<PackagePart> parts = sample_parts();
  for (auto& part : parts)
    if (part.name == "ppt/slides/slide1.xml") part.data.assign(data, data + size);
  const auto archive = stored_zip(parts);
  auto package = velmora::pptx::package::load_pptx_package(archive, {});
  // Leaving out the content of the layouts, masters and themes no slide
  // reaches never changes the outcome: the same success, or the same failure.
  constexpr velmora::pptx::package::LoadReach kUsedOnly{
      .unusedLayouts = false, .unusedMasters = false, .unusedThemes = false};
  auto reduced = velmora::pptx::package::load_pptx_package_borrowing(archive, {}, {}, kUsedOnly);
  if (package.has_value() != reduced.has_value()) __builtin_trap();
  if (!package && package.error().display() != reduced.error().display()) __builtin_trap();
  return 0;
}

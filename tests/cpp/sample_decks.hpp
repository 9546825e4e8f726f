#pragma once
// The sample decks of the shared corpus, for the tests that walk every one.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::test {

// Every .pptx file of the corpus, in name order.
inline std::vector<std::filesystem::path> sample_deck_paths() {
  std::vector<std::filesystem::path> decks;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_SHARED_DIR "/corpus/pptx"))
    if (entry.path().extension() == ".pptx") decks.push_back(entry.path());
  std::sort(decks.begin(), decks.end());
  return decks;
}

// The bytes of a file (empty when it cannot be read).
inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmora::test

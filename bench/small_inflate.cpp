// Inflating the sample decks' deflated entries: the small-stream decoder
// beside libdeflate (the general decoder it stands in front of), over all
// entries and by compressed size, each pair reported as a ratio.
#include "opc/small_inflate.hpp"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/cpp/sample_decks.hpp"
#include "opc/zip_reader.hpp"
#include "ratio_reporter.hpp"

namespace {

struct Stream {
  std::vector<std::uint8_t> data;
  std::size_t inflated_size;
};

// Every deflated entry of the sample decks.
const std::vector<Stream>& streams() {
  static const std::vector<Stream> all = [] {
    std::vector<Stream> out;
    for (const auto& path : velmora::test::sample_deck_paths()) {
      const auto deck = velmora::test::read_file_bytes(path);
      auto archive = velmora::opc::ZipArchive::open(deck);
      if (!archive) continue;
      for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
        auto entry = archive->open_entry(i);
        if (!entry) break;
        if (entry->method != 8) continue;
        const auto data = archive->compressed_data(*entry);
        out.push_back({{data.begin(), data.end()}, static_cast<std::size_t>(entry->uncompressed_size)});
      }
    }
    return out;
  }();
  return all;
}

// Compressed sizes in [low, high).
struct SizeClass {
  const char* name;
  std::size_t low, high;
};
constexpr SizeClass kClasses[] = {{"All", 0, SIZE_MAX},    {"Under1KiB", 0, 1024},    {"1To2KiB", 1024, 2048},
                                  {"2To4KiB", 2048, 4096}, {"4To16KiB", 4096, 16384}, {"Over16KiB", 16384, SIZE_MAX}};

std::vector<const Stream*> in_class(const SizeClass& c) {
  std::vector<const Stream*> out;
  for (const Stream& s : streams())
    if (s.data.size() >= c.low && s.data.size() < c.high) out.push_back(&s);
  return out;
}

template <class Inflate>
void run(benchmark::State& state, const SizeClass& c, Inflate inflate) {
  const auto chosen = in_class(c);
  std::size_t bytes = 0, largest = 0;
  for (const Stream* s : chosen) {
    bytes += s->inflated_size;
    largest = std::max(largest, s->inflated_size);
  }
  std::vector<std::uint8_t> out(largest);
  for (auto _ : state) {
    for (const Stream* s : chosen) {
      if (!inflate(*s, std::span<std::uint8_t>(out.data(), s->inflated_size))) {
        state.SkipWithError("an entry did not inflate");
        return;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["entries"] = static_cast<double>(chosen.size());
}

void small(benchmark::State& state, const SizeClass& c) {
  run(state, c, [](const Stream& s, std::span<std::uint8_t> out) {
    return velmora::opc::small_inflate(s.data, out) == s.inflated_size;
  });
}

void libdeflate(benchmark::State& state, const SizeClass& c) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  run(state, c, [d](const Stream& s, std::span<std::uint8_t> out) {
    std::size_t in_used = 0, out_used = 0;
    return libdeflate_deflate_decompress_ex(d, s.data.data(), s.data.size(), out.data(), out.size(), &in_used,
                                            &out_used) == LIBDEFLATE_SUCCESS &&
           out_used == s.inflated_size;
  });
  libdeflate_free_decompressor(d);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<velmora_bench::Ratio> ratios;
  static std::vector<std::string> names;
  names.reserve(2 * std::size(kClasses));
  for (const SizeClass& c : kClasses) {
    const std::string& ours = names.emplace_back(std::string("BM_SmallInflate_") + c.name);
    const std::string& theirs = names.emplace_back(std::string("BM_Libdeflate_") + c.name);
    benchmark::RegisterBenchmark(ours.c_str(), small, c)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(theirs.c_str(), libdeflate, c)->Unit(benchmark::kMicrosecond);
    ratios.push_back({c.name, ours, theirs});
  }
  return velmora_bench::run_with_ratios(
      argc, argv,
      [] { std::printf("Deflated entries of the sample decks: %zu; small_inflate vs libdeflate\n", streams().size()); },
      ratios);
}

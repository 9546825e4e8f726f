// The CRC-32 of zip entries: opc::crc32 (its 512-bit carry-less
// multiplication where the processor has it, from the size it pays) beside
// libdeflate_crc32, by buffer size, each pair reported as a ratio; and the
// wide multiplication alone at the sizes around the one it is chosen from.
#include "opc/crc32.hpp"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "opc/crc32_wide_clmul.hpp"
#include "ratio_reporter.hpp"

namespace {

const std::vector<std::uint8_t>& data(std::size_t size) {
  static std::vector<std::uint8_t> bytes;
  if (bytes.size() < size) {
    bytes.resize(size);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  }
  return bytes;
}

template <class Crc>
void run(benchmark::State& state, std::size_t size, Crc crc) {
  const std::uint8_t* p = data(size).data();
  for (auto _ : state) benchmark::DoNotOptimize(crc(p, size));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void ours(benchmark::State& state, std::size_t size) {
  run(state, size, [](const std::uint8_t* p, std::size_t n) { return velmora::opc::crc32({p, n}); });
}
void theirs(benchmark::State& state, std::size_t size) {
  run(state, size, [](const std::uint8_t* p, std::size_t n) { return libdeflate_crc32(0, p, n); });
}
#if VELMORA_CRC32_WIDE_CLMUL
void wide(benchmark::State& state, std::size_t size) {
  if (!velmora::opc::cpu_has_wide_clmul()) {
    state.SkipWithError("no 512-bit carry-less multiplication here");
    return;
  }
  run(state, size, [](const std::uint8_t* p, std::size_t n) { return velmora::opc::crc32_wide_clmul(0, p, n); });
}
#endif

constexpr std::size_t kSizes[] = {64, 256, 512, 1024, 2048, 8192, 65536, 1 << 20, 6 << 20};

}  // namespace

int main(int argc, char** argv) {
  std::vector<velmora_bench::Ratio> ratios;
  static std::vector<std::string> names;
  static std::vector<std::string> labels;
  names.reserve(3 * std::size(kSizes));
  labels.reserve(std::size(kSizes));
  for (std::size_t size : kSizes) {
    const std::string& label = labels.emplace_back(std::to_string(size));
    const std::string& a = names.emplace_back("BM_Crc32_" + label);
    const std::string& b = names.emplace_back("BM_LibdeflateCrc32_" + label);
    benchmark::RegisterBenchmark(a.c_str(), ours, size);
    benchmark::RegisterBenchmark(b.c_str(), theirs, size);
    ratios.push_back({label.c_str(), a, b});
#if VELMORA_CRC32_WIDE_CLMUL
    if (size <= 2048) benchmark::RegisterBenchmark(names.emplace_back("BM_WideClmul_" + label).c_str(), wide, size);
#endif
  }
  return velmora_bench::run_with_ratios(
      argc, argv, [] { std::printf("CRC-32: opc::crc32 vs libdeflate_crc32, by buffer size\n"); }, ratios);
}

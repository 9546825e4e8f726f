#pragma once
// The sample decks as the deck benchmarks read them: bytes shared with the
// packages loaded from them, their inflated sizes, and the peak resident
// memory of one round on a deck, measured in a forked child.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/cpp/sample_decks.hpp"
#include "pptx/package/zip_parts.hpp"

namespace velmora::bench {

inline const std::vector<std::filesystem::path>& deck_paths() {
  static const std::vector<std::filesystem::path> paths = test::sample_deck_paths();
  return paths;
}

// A deck's bytes, shared with the package that is loaded from them.
using DeckBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline DeckBytes read_deck(const std::filesystem::path& p) {
  return std::make_shared<const std::vector<std::uint8_t>>(test::read_file_bytes(p));
}

inline const std::vector<DeckBytes>& deck_bytes() {
  static const std::vector<DeckBytes> decks = [] {
    std::vector<DeckBytes> out;
    for (const auto& p : deck_paths()) out.push_back(read_deck(p));
    return out;
  }();
  return decks;
}

inline std::int64_t inflated_size(const std::vector<std::uint8_t>& deck) {
  std::int64_t n = 0;
  if (auto parts = pptx::package::read_zip_parts(deck))
    for (const auto& p : *parts) n += static_cast<std::int64_t>(p.data.size());
  return n;
}

inline long max_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs `round` on the deck in a forked child and returns the child's peak
// resident memory above its level just before the measured round, in KiB (-1
// on failure). The child reads the file itself and gives its free heap back
// first, so the baseline holds the deck's bytes and nothing the parent left
// behind. Warm, it runs one round before and resets the peak to the resident
// level (Linux: "5" written to /proc/self/clear_refs).
template <class Round>
long round_peak_kb(const std::filesystem::path& path, bool warm, Round round) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const DeckBytes bytes = read_deck(path);
    long peak = -1;
    if (!warm || round(bytes)) {
      malloc_trim(0);
      if (warm) std::ofstream("/proc/self/clear_refs") << "5";
      const long before = max_rss_kb();
      if (round(bytes)) peak = max_rss_kb() - before;
    }
    (void)!write(fds[1], &peak, sizeof peak);
    _exit(0);
  }
  close(fds[1]);
  long peak = -1;
  if (pid < 0 || read(fds[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return peak;
}

// A Python yardstick kept running beside a benchmark, so that its start-up is
// not timed: `script` gets the sample deck paths as arguments, reads one
// command per line and answers each with the seconds of one pass over every
// deck, the count of decks it could not handle and, when asked for, the
// seconds of each deck.
class PythonYardstick {
 public:
  explicit PythonYardstick(const char* script) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<std::string> args = {"python3", "-c", script};
      for (const auto& p : deck_paths()) args.push_back(p.string());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }
  PythonYardstick(const PythonYardstick&) = delete;
  PythonYardstick& operator=(const PythonYardstick&) = delete;
  ~PythonYardstick() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // Seconds of one pass (negative if the child is gone).
  double pass(const char* command, int* failed, std::vector<double>* each = nullptr) {
    if (!in_ || !out_) return -1;
    std::fprintf(in_, "%s\n", command);
    std::fflush(in_);
    double seconds = -1;
    if (std::fscanf(out_, "%lf %d", &seconds, failed) != 2) return -1;
    if (each != nullptr) {
      each->resize(deck_paths().size());
      for (double& s : *each)
        if (std::fscanf(out_, "%lf", &s) != 1) return -1;
    }
    return seconds;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

}  // namespace velmora::bench

#pragma once
// The per-input limits every run of a harness gets: 2 GiB of resident memory
// and 5 seconds. They go in front of the command line's own flags, and
// libFuzzer takes the last value of a flag, so a flag given when the harness
// is started still wins.
#include <vector>

inline void add_default_run_limits(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char rss_limit[] = "-rss_limit_mb=2048";
  static char timeout[] = "-timeout=5";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), {rss_limit, timeout});
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
}

#define VELMORA_FUZZ_RUN_LIMITS                                  \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
    add_default_run_limits(argc, argv);                          \
    return 0;                                                    \
  }

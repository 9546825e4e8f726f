// Peak memory per input byte of hostile updates: one long text item cut by
// many one-character deletions, a chain of one-character items each anchored
// on the previous one, pending updates that wait for clocks that come late or
// never, and large decoded values. Each case runs in its own child process;
// the growth of its peak resident size (ru_maxrss after the case minus the
// resident size when it started) is divided by the bytes of update it was
// given. Every ratio should stay at most 20 and every case under a second.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../tests/cpp/crdt/hostile_inputs.hpp"
#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"

namespace {

using namespace velmora::crdt;
using Bytes = std::vector<std::uint8_t>;
using namespace velmora::crdt::hostile;

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Outcome {
  bool ok = false;
  double seconds = 0;
  double ratio = 0;
};

// Applies the updates one by one to a fresh document in a child process.
Outcome measure(const std::vector<Bytes>& updates) {
  std::size_t input = 0;
  for (const auto& u : updates) input += u.size();
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(30);  // a runaway case is reported as failed
    // A tiny text and deletion first, so that the code and the allocator's
    // first pages are in before the start is taken: the growth measured is
    // what the case's own bytes cost.
    {
      Document warm(DocumentOptions::with_client(1u << 30));
      for (const auto& bytes : long_text_many_deletions(16, 1)) {
        auto txn = warm.transact_mut(std::string("remote"));
        if (!integrate_update(*txn, *decode_update_v1(bytes))) _exit(5);
      }
    }
    long start_kib = resident_kib();
    auto t0 = std::chrono::steady_clock::now();
    {
      Document doc(DocumentOptions::with_client(1u << 30));
      for (const auto& bytes : updates) {
        auto u = decode_update_v1(bytes);
        if (!u) _exit(2);
        auto txn = doc.transact_mut(std::string("remote"));
        if (!integrate_update(*txn, std::move(*u))) _exit(3);
      }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double grown = static_cast<double>(ru.ru_maxrss - start_kib) * 1024.0;
    double out[2] = {seconds, grown};
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  double in[2] = {0, 0};
  bool got = read(fds[0], in, sizeof in) == sizeof in;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  o.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.seconds = in[0];
  o.ratio = in[1] / static_cast<double>(input);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // An optional argument selects the cases whose name contains it.
  std::string filter = argc > 1 ? argv[1] : "";
  struct Case {
    std::string name;
    std::function<std::vector<Bytes>()> make;
  };
  std::vector<Case> cases;
  for (std::uint32_t n : {10'000u, 30'000u, 1'000'000u})
    cases.push_back({"1 deletions " + std::to_string(n), [n] { return long_text_many_deletions(2'000'000, n); }});
  for (std::uint32_t n : {10'000u, 30'000u, 1'000'000u})
    cases.push_back({"2 origin chain " + std::to_string(n), [n] { return origin_chain(n); }});
  for (std::uint32_t n : {2'000u, 5'000u, 20'000u})
    cases.push_back({"3 never resolved " + std::to_string(n), [n] { return never_resolved(n); }});
  cases.push_back({"3 chained pending 20000", [] { return chained_pending(20'000); }});
  cases.push_back({"3 waiting clients 100000", [] { return many_waiting_clients(100'000); }});
  cases.push_back({"5 empty maps 2000000", [] { return empty_maps(2'000'000); }});
  cases.push_back({"5 JSON empty objects 2000000", [] { return json_array(2'000'000, "{}"); }});
  cases.push_back({"5 JSON array 10000000", [] { return json_array(10'000'000, "0"); }});

  std::printf("%-32s %12s %10s %10s %s\n", "case", "input bytes", "seconds", "peak/in", "");
  bool all_good = true;
  for (const auto& c : cases) {
    if (c.name.find(filter) == std::string::npos) continue;
    auto updates = c.make();
    std::size_t input = 0;
    for (const auto& u : updates) input += u.size();
    Outcome o = measure(updates);
    bool good = o.ok && o.seconds <= 1.0 && o.ratio <= 20.0;
    all_good = all_good && good;
    std::printf("%-32s %12zu %10.3f %10.2f %s\n", c.name.c_str(), input, o.seconds, o.ratio,
                !o.ok  ? "FAILED"
                : good ? ""
                       : "over");
    std::fflush(stdout);
  }
  return all_good ? 0 : 1;
}

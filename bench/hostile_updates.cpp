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

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"

namespace {

using namespace velmora::crdt;
using Bytes = std::vector<std::uint8_t>;

struct Writer {
  ByteWriter w;
  Writer& var(std::uint64_t v) {
    w.write_var(v);
    return *this;
  }
  Writer& u8(std::uint8_t b) {
    w.write_u8(b);
    return *this;
  }
  Writer& str(std::string_view s) {
    w.write_buf(s);
    return *this;
  }
  // Item header of a block whose parent is the root "t".
  Writer& root_item(std::uint8_t kind) { return u8(kind).var(1).str("t"); }
  Bytes take() { return w.take(); }
};

// Case 1: a text of `chars` characters, then one update deleting `ranges`
// single characters spread evenly over it.
std::vector<Bytes> long_text_many_deletions(std::uint32_t chars, std::uint32_t ranges) {
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(4).str(std::string(chars, 'x')).var(0);
  Writer b;
  b.var(0).var(1).var(1).var(ranges);
  std::uint32_t stride = chars / ranges;
  for (std::uint32_t i = 0; i < ranges; ++i) b.var(i * stride + stride / 2).var(1);
  return {a.take(), b.take()};
}

// Case 2: one update of `n` one-character items, each anchored after the
// previous one.
std::vector<Bytes> origin_chain(std::uint32_t n) {
  Writer a;
  a.var(1).var(n).var(1).var(0).root_item(4).str("a");
  for (std::uint32_t i = 1; i < n; ++i) a.u8(0x84).var(1).var(i - 1).str("a");
  a.var(0);
  return {a.take()};
}

// Case 3a: `n` updates from new clients that start at clock 1 (clock 0 never
// arrives).
std::vector<Bytes> never_resolved(std::uint32_t n) {
  std::vector<Bytes> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    Writer a;
    a.var(1).var(1).var(i + 2).var(1).root_item(4).str("a").var(0);
    out.push_back(a.take());
  }
  return out;
}

// Case 3b: `n` updates, each anchored on the previous client's item, sent
// last to first; the last update (client 1's item) resolves them all.
std::vector<Bytes> chained_pending(std::uint32_t n) {
  std::vector<Bytes> out;
  for (std::uint32_t k = n; k >= 1; --k) {
    Writer a;
    a.var(1).var(1).var(k + 1).var(0).u8(0x84).var(k).var(0).str("a").var(0);
    out.push_back(a.take());
  }
  Writer first;
  first.var(1).var(1).var(1).var(0).root_item(4).str("a").var(0);
  out.push_back(first.take());
  return out;
}

// Case 3c: one update naming `n` clients, each starting at clock 1.
std::vector<Bytes> many_waiting_clients(std::uint32_t n) {
  Writer a;
  a.var(n);
  for (std::uint32_t i = 0; i < n; ++i) a.var(1).var(i + 2).var(1).root_item(4).str("a");
  a.var(0);
  return {a.take()};
}

// Case 5a: a value list of `n` empty maps.
std::vector<Bytes> empty_maps(std::uint32_t n) {
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(8).var(n);
  for (std::uint32_t i = 0; i < n; ++i) a.u8(118).var(0);
  a.var(0);
  return {a.take()};
}

// Case 5b/5c: an embedded JSON array of `n` copies of one element.
std::vector<Bytes> json_array(std::uint32_t n, std::string_view element) {
  std::string json = "[";
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i) json.push_back(',');
    json += element;
  }
  json.push_back(']');
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(5).str(json).var(0);
  return {a.take()};
}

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

// Peak memory and time of loading hostile packages: parts of millions of
// empty elements or references, decks of too many shapes or relationships,
// and a slide named by ten thousand slide ids. Each case runs in a child
// process; its peak resident memory (ru_maxrss, less that of a child that
// loads nothing, made just before) is divided by the deck's size and by the XML it inflates to.
//
// Prints one line per case; the ratio to the inflated XML is the one held to
// at most 20. Beside the wall-clock seconds of the load it prints the
// processor seconds of the child, which a busy machine inflates less.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../tests/cpp/pptx/package/fixture.hpp"
#include "pptx/package/loader.hpp"

namespace {

using velmora::testing::DeckFixture;

struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;  // of the whole child
  char result[160] = {};
};

// Runs `step` in a child; returns its peak resident kilobytes and what it
// reported through a pipe.
long run_in_child(const std::function<void(Outcome&)>& step, Outcome& outcome) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    step(o);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)!write(fds[1], &o, sizeof o);
    _exit(0);
  }
  close(fds[1]);
  (void)!read(fds[0], &outcome, sizeof outcome);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status)) std::snprintf(outcome.result, sizeof outcome.result, "child died (status %d)", status);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  outcome.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return usage.ru_maxrss;
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

void in_tree(DeckFixture& deck, const std::string& content) {
  std::string& slide = deck.at("ppt/slides/slide1.xml");
  slide.insert(slide.find("</p:spTree>"), content);
}

const std::string kShape =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";

struct Case {
  std::string name;
  std::function<void(DeckFixture&)> build;
};

}  // namespace

int main(int argc, char** argv) {
  // An optional argument selects the cases whose name contains it.
  const std::string filter = argc > 1 ? argv[1] : "";
  const std::vector<Case> cases = {
      {"3.9M empty elements", [](DeckFixture& d) { in_tree(d, repeat("<a/>", 3900000)); }},
      {"3.9M character references", [](DeckFixture& d) { in_tree(d, "<p:x>" + repeat("&lt;", 3900000) + "</p:x>"); }},
      {"100,001 shapes", [](DeckFixture& d) { in_tree(d, repeat(kShape, 100001)); }},
      {"250,001 relationships",
       [](DeckFixture& d) {
         std::string& rels = d.at("ppt/slides/_rels/slide1.xml.rels");
         std::string more;
         for (int i = 0; i < 250000; ++i)
           more += "<Relationship Id=\"x" + std::to_string(i) +
                   "\" Type=\"http://e/t\" Target=\"http://e/\" TargetMode=\"External\"/>";
         rels.insert(rels.find("</Relationships>"), more);
       }},
      {"10,000 slide ids naming one slide",
       [](DeckFixture& d) {
         std::string list;
         for (int i = 0; i < 10000; ++i) list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId2\"/>";
         std::string& p = d.at("ppt/presentation.xml");
         const std::size_t at = p.find("<p:sldIdLst>") + 12;
         p.replace(at, p.find("</p:sldIdLst>") - at, list);
         in_tree(d, repeat(kShape, 5));
       }},
  };

  std::printf("%-36s %10s %12s %10s %9s %9s %8s %8s  %s\n", "case", "deck B", "XML B", "peak MiB", "/deck", "/XML",
              "seconds", "cpu s", "result");
  for (const Case& c : cases) {
    if (c.name.find(filter) == std::string::npos) continue;
    DeckFixture deck;
    c.build(deck);
    const std::vector<std::uint8_t> bytes = deck.build();
    const std::uint64_t xml = deck.xml_bytes();
    deck = DeckFixture();
    // What the child holds before loading anything: the parent's pages.
    Outcome idle;
    const long base_kb = run_in_child([](Outcome&) {}, idle);
    Outcome out;
    const long kb = run_in_child(
        [&](Outcome& o) {
          auto loaded = velmora::pptx::package::load_pptx_package(bytes, velmora::pptx::ParseLimits{});
          std::snprintf(o.result, sizeof o.result, "%s",
                        loaded ? ("loaded, " + std::to_string(loaded->slides.size()) + " slides").c_str()
                               : loaded.error().display().c_str());
        },
        out);
    const double peak = static_cast<double>(kb - base_kb) * 1024.0;
    std::printf("%-36s %10zu %12llu %10.1f %9.1f %9.2f %8.3f %8.3f  %s\n", c.name.c_str(), bytes.size(),
                static_cast<unsigned long long>(xml), peak / 1048576.0, peak / static_cast<double>(bytes.size()),
                peak / static_cast<double>(xml), out.seconds, out.cpu_seconds - idle.cpu_seconds, out.result);
  }
  return 0;
}

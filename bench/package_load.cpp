// Opening speed: whole-package loads of the sample decks and of a large
// synthetic deck, and the XML parse into the element tree beside libxml2
// parsing the same parts into its tree (the yardstick), in one run.
//
// Counters: MB/s of XML parsed (bytes_per_second), the peak heap in use
// during one iteration above what was in use before it (peak_heap_mb, both
// engines' allocations counted), and the process's peak resident memory so
// far (peak_rss_mb).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "opc/zip_reader.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/xml/parser.hpp"

// The few libxml2 entry points used as the yardstick (declared here so that
// the benchmark needs no libxml2 include path).
extern "C" {
typedef struct _xmlDoc xmlDoc;
xmlDoc* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(xmlDoc* doc);
void xmlInitParser(void);
int xmlMemSetup(void (*free_fn)(void*), void* (*malloc_fn)(std::size_t), void* (*realloc_fn)(void*, std::size_t),
                char* (*strdup_fn)(const char*));
}

// ---- heap accounting ------------------------------------------------------------

namespace {
std::size_t g_heap_now = 0;
std::size_t g_heap_peak = 0;

void* counted_malloc(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) {
    g_heap_now += malloc_usable_size(p);
    if (g_heap_now > g_heap_peak) g_heap_peak = g_heap_now;
  }
  return p;
}
void counted_free(void* p) {
  if (!p) return;
  g_heap_now -= malloc_usable_size(p);
  std::free(p);
}
void* counted_realloc(void* p, std::size_t n) {
  const std::size_t old = p ? malloc_usable_size(p) : 0;
  void* q = std::realloc(p, n);
  if (q) {
    g_heap_now = g_heap_now - old + malloc_usable_size(q);
    if (g_heap_now > g_heap_peak) g_heap_peak = g_heap_now;
  }
  return q;
}
char* counted_strdup(const char* s) {
  const std::size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(counted_malloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }

namespace {

using velmora::opc::PackagePart;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::uint8_t>>& sample_decks() {
  static std::vector<std::vector<std::uint8_t>> decks = [] {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VELMORA_SHARED_DIR) / "corpus/pptx"))
      if (e.path().extension() == ".pptx") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& p : paths) out.push_back(read_file(p));
    return out;
  }();
  return decks;
}

// ---- the synthetic deck ------------------------------------------------------

void put16(std::vector<std::uint8_t>& o, unsigned v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, unsigned long v) {
  put16(o, v & 0xFFFF);
  put16(o, (v >> 16) & 0xFFFF);
}

// A stored-entry ZIP archive of the given parts.
std::vector<std::uint8_t> zip_parts(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<std::uint8_t> out, cd;
  for (const auto& [name, data] : parts) {
    const unsigned long offset = out.size();
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    for (auto* o : {&out, &cd}) {
      put32(*o, o == &out ? 0x04034b50 : 0x02014b50);
      if (o == &cd) put16(*o, 20);
      put16(*o, 20), put16(*o, 0x0800), put16(*o, 0), put16(*o, 0), put16(*o, 0);
      put32(*o, crc), put32(*o, data.size()), put32(*o, data.size());
      put16(*o, static_cast<unsigned>(name.size())), put16(*o, 0);
      if (o == &cd) put16(*o, 0), put16(*o, 0), put16(*o, 0), put32(*o, 0), put32(*o, offset);
      o->insert(o->end(), name.begin(), name.end());
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  const unsigned long cd_offset = out.size();
  out.insert(out.end(), cd.begin(), cd.end());
  put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
  put16(out, static_cast<unsigned>(parts.size())), put16(out, static_cast<unsigned>(parts.size()));
  put32(out, cd.size()), put32(out, cd_offset), put16(out, 0);
  return out;
}

const char* kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string shape_xml(int id) {
  std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"TextBox " + std::to_string(id) +
                  "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" +
                  std::to_string(id * 12700) +
                  "\" y=\"457200\"/><a:ext cx=\"4114800\" cy=\"914400\"/></a:xfrm>"
                  "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val=\"accent1\">"
                  "<a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill><a:ln w=\"12700\"><a:solidFill>"
                  "<a:srgbClr val=\"1F4E79\"/></a:solidFill></a:ln></p:spPr><p:txBody><a:bodyPr wrap=\"square\" "
                  "rtlCol=\"0\"><a:spAutoFit/></a:bodyPr><a:lstStyle/>";
  for (int p = 0; p < 3; ++p) {
    s += "<a:p><a:pPr marL=\"342900\" indent=\"-342900\"><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/>"
         "</a:pPr>";
    for (int r = 0; r < 3; ++r)
      s += "<a:r><a:rPr lang=\"en-US\" sz=\"1800\" b=\"" + std::to_string(r & 1) +
           "\" dirty=\"0\"><a:latin typeface=\"Calibri\"/></a:rPr><a:t>Quarterly results &amp; outlook, item " +
           std::to_string(p * 3 + r) + "</a:t></a:r>";
    s += "<a:endParaRPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/></a:p>\r\n";
  }
  return s + "</p:txBody></p:sp>\r\n";
}

// 400 slides of 25 text shapes each (10,000 shapes), one layout, master and
// theme borrowed from the first sample deck.
std::vector<std::uint8_t>& synthetic_deck() {
  static std::vector<std::uint8_t> deck = [] {
    constexpr int kSlides = 400, kShapes = 25;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string content_types =
        std::string(kDecl) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>";
    parts.emplace_back("[Content_Types].xml", content_types);
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto rels = [&](const std::string& body) {
      return std::string(kDecl) +
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
             "</Relationships>";
    };
    auto one = [&](const std::string& id, const std::string& type, const std::string& target) {
      return "<Relationship Id=\"" + id + "\" Type=\"" + rel + type + "\" Target=\"" + target + "\"/>";
    };
    parts.emplace_back("_rels/.rels", rels(one("rId1", "officeDocument", "ppt/presentation.xml")));
    std::string pres =
        std::string(kDecl) + "<p:presentation" + kNs +
        "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
    std::string pres_rels = one("rId1", "slideMaster", "slideMasters/slideMaster1.xml");
    for (int i = 0; i < kSlides; ++i) {
      pres += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 10) + "\"/>";
      pres_rels += one("rId" + std::to_string(i + 10), "slide", "slides/slide" + std::to_string(i + 1) + ".xml");
    }
    pres += "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/></p:presentation>";
    parts.emplace_back("ppt/presentation.xml", pres);
    parts.emplace_back("ppt/_rels/presentation.xml.rels", rels(pres_rels));
    for (int i = 0; i < kSlides; ++i) {
      std::string slide = std::string(kDecl) + "<p:sld" + kNs +
                          "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                          "</p:nvGrpSpPr><p:grpSpPr/>";
      for (int s = 0; s < kShapes; ++s) slide += shape_xml(s + 2);
      slide += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
      const std::string name = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
      parts.emplace_back(name, slide);
      parts.emplace_back("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels",
                         rels(one("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
    }
    // Layout, master and theme parts come from the first sample deck.
    auto sample = velmora::pptx::package::read_zip_parts(sample_decks().front());
    for (const auto& p : *sample) {
      if (p.name == "ppt/slideLayouts/slideLayout1.xml" || p.name == "ppt/slideMasters/slideMaster1.xml" ||
          p.name == "ppt/theme/theme1.xml")
        parts.emplace_back(p.name, std::string(p.data.begin(), p.data.end()));
    }
    parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                       rels(one("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                       rels(one("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                            one("rId2", "theme", "../theme/theme1.xml")));
    return zip_parts(parts);
  }();
  return deck;
}

// Every XML part (".xml" and ".rels") of the given decks.
std::vector<PackagePart> xml_parts_of(const std::vector<std::vector<std::uint8_t>*>& decks) {
  std::vector<PackagePart> out;
  for (auto* deck : decks) {
    auto parts = velmora::pptx::package::read_zip_parts(*deck);
    for (auto& p : *parts)
      if (p.name.ends_with(".xml") || p.name.ends_with(".rels")) out.push_back(std::move(p));
  }
  return out;
}

const std::vector<PackagePart>& sample_xml() {
  static std::vector<PackagePart> parts = [] {
    std::vector<std::vector<std::uint8_t>*> decks;
    for (auto& d : sample_decks()) decks.push_back(&d);
    return xml_parts_of(decks);
  }();
  return parts;
}

const std::vector<PackagePart>& synthetic_xml() {
  static std::vector<PackagePart> parts = xml_parts_of({&synthetic_deck()});
  return parts;
}

std::int64_t total_bytes(const std::vector<PackagePart>& parts) {
  std::int64_t n = 0;
  for (const auto& p : parts) n += static_cast<std::int64_t>(p.data.size());
  return n;
}

// Peak heap above the level at construction, over the object's life.
struct HeapWatch {
  std::size_t base = g_heap_now;
  HeapWatch() { g_heap_peak = g_heap_now; }
  double peak_mb() const { return static_cast<double>(g_heap_peak - base) / (1024.0 * 1024.0); }
};

void report(benchmark::State& state, std::int64_t bytes, double peak_heap_mb) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_heap_mb"] = peak_heap_mb;
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

// ---- whole loads -------------------------------------------------------------

void BM_LoadSampleDecks(benchmark::State& state) {
  const auto& decks = sample_decks();
  const velmora::pptx::ParseLimits limits;
  double peak = 0;
  for (auto _ : state)
    for (const auto& d : decks) {
      HeapWatch watch;
      auto pkg = velmora::pptx::package::load_pptx_package(d, limits);
      if (!pkg) state.SkipWithError(pkg.error().display().c_str());
      benchmark::DoNotOptimize(pkg);
      peak = std::max(peak, watch.peak_mb());
    }
  report(state, total_bytes(sample_xml()), peak);
}
BENCHMARK(BM_LoadSampleDecks)->Unit(benchmark::kMillisecond);

void BM_LoadSyntheticDeck(benchmark::State& state) {
  const auto& deck = synthetic_deck();
  const velmora::pptx::ParseLimits limits;
  double peak = 0;
  for (auto _ : state) {
    HeapWatch watch;
    auto pkg = velmora::pptx::package::load_pptx_package(deck, limits);
    if (!pkg) state.SkipWithError(pkg.error().display().c_str());
    benchmark::DoNotOptimize(pkg);
    peak = std::max(peak, watch.peak_mb());
  }
  report(state, total_bytes(synthetic_xml()), peak);
  state.counters["slides"] = 400;
  state.counters["shapes"] = 10000;
}
BENCHMARK(BM_LoadSyntheticDeck)->Unit(benchmark::kMillisecond);

// ---- XML into a tree: ours beside libxml2 -------------------------------------

void parse_ours(benchmark::State& state, const std::vector<PackagePart>& parts) {
  const velmora::pptx::ParseLimits limits;
  double peak = 0;
  for (auto _ : state) {
    velmora::pptx::ParseBudget budget(limits);
    for (const auto& p : parts) {
      HeapWatch watch;
      auto tree = velmora::pptx::xml::parse_xml_part(p.data, p.name, budget);
      if (!tree) state.SkipWithError(tree.error().display().c_str());
      benchmark::DoNotOptimize(tree);
      peak = std::max(peak, watch.peak_mb());
    }
  }
  report(state, total_bytes(parts), peak);
}

void parse_libxml2(benchmark::State& state, const std::vector<PackagePart>& parts) {
  double peak = 0;
  for (auto _ : state)
    for (const auto& p : parts) {
      HeapWatch watch;
      xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(p.data.data()), static_cast<int>(p.data.size()),
                                  p.name.c_str(), nullptr, 0);
      if (!doc) state.SkipWithError(("libxml2 failed on " + p.name).c_str());
      peak = std::max(peak, watch.peak_mb());
      xmlFreeDoc(doc);
    }
  report(state, total_bytes(parts), peak);
}

void BM_ParseTree_Samples_Velmora(benchmark::State& s) { parse_ours(s, sample_xml()); }
void BM_ParseTree_Samples_Libxml2(benchmark::State& s) { parse_libxml2(s, sample_xml()); }
void BM_ParseTree_Synthetic_Velmora(benchmark::State& s) { parse_ours(s, synthetic_xml()); }
void BM_ParseTree_Synthetic_Libxml2(benchmark::State& s) { parse_libxml2(s, synthetic_xml()); }
BENCHMARK(BM_ParseTree_Samples_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTree_Samples_Libxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTree_Synthetic_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTree_Synthetic_Libxml2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // libxml2's allocations go through the same accounting.
  xmlMemSetup(counted_free, counted_malloc, counted_realloc, counted_strdup);
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Structured export of the sample decks with every inclusion on: from their
// bytes to the content's JSON text, beside python-pptx opening the same bytes
// and collecting the same facts into json.dumps (the yardstick, a child
// process that times its own loop); and the export of decks already open
// beside opening them. The facts are those the export writes: slides with
// their ids, names, visibility, notes and comments; shapes with their ids,
// names, kinds, visibility, titles, descriptions, placeholders, element paths
// and embedded objects; texts by paragraph and run with levels, alignments,
// lists, marks, hyperlinks and offsets; tables by cell with spans and merges;
// and each source part's name and SHA-256 (read through zipfile, since
// python-pptx keeps no part's source bytes).
//
// After the runs, a table gives every deck's fastest round against
// python-pptx's fastest, and the export of the open deck against its opening.
#include "edit/export/export.hpp"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "pptx/package/loader.hpp"
#include "ratio_reporter.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora;
using velmora::bench::deck_bytes;
using velmora::bench::deck_paths;
using velmora::bench::DeckBytes;
using velmora::bench::PythonYardstick;

const edit::structured::PptxExportOptions& all_inclusions() {
  static const edit::structured::PptxExportOptions options = *edit::structured::deserialize_export_options(
      R"({"includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true})");
  return options;
}

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const auto& d : deck_bytes()) n += static_cast<std::int64_t>(d->size());
  return n;
}

enum Path { kBytesToContent, kOpen, kExportOpen, kPythonPptx, kPaths };

std::vector<double>& fastest(Path path) {
  static std::vector<std::vector<double>> times(
      kPaths, std::vector<double>(deck_paths().size(), std::numeric_limits<double>::infinity()));
  return times[path];
}

template <class F>
void timed(Path path, std::size_t deck, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fastest(path)[deck] = std::min(fastest(path)[deck], seconds);
}

edit::SessionPtr open_deck(const DeckBytes& bytes) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return nullptr;
  auto session = edit::open_source_deck_session(std::move(*package), 1);
  return session ? std::move(*session) : nullptr;
}

void BM_ExportSampleDecksFromBytes_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i)
      timed(kBytesToContent, i, [&] {
        auto content = edit::structured::export_package_bytes(*decks[i], all_inclusions());
        if (!content) return state.SkipWithError(content.error().display().c_str());
        const std::string text = json::to_answer_json(std::get<edit::structured::PptxStructuredContent>(*content));
        benchmark::DoNotOptimize(text.data());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_OpenSampleDecks_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i)
      timed(kOpen, i, [&] {
        auto session = open_deck(decks[i]);
        benchmark::DoNotOptimize(session.get());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_ExportOpenSampleDecks_Velmora(benchmark::State& state) {
  std::vector<edit::SessionPtr> sessions;
  for (const auto& d : deck_bytes()) sessions.push_back(open_deck(d));
  for (auto _ : state)
    for (std::size_t i = 0; i < sessions.size(); ++i)
      timed(kExportOpen, i, [&] {
        auto content = edit::structured::export_session_content(*sessions[i], all_inclusions());
        if (!content) return state.SkipWithError(content.error().display().c_str());
        const std::string text =
            json::to_answer_json(std::get<edit::structured::PptxStructuredContent>(content->outcome));
        benchmark::DoNotOptimize(text.data());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

// For every line on stdin: opens each deck and collects its facts into one
// json.dumps text; prints the seconds of the pass, the failures and each
// deck's seconds.
const char* kPythonServer = R"(
import hashlib, io, json, sys, time, zipfile, pptx
from lxml import etree
from pptx.oxml.ns import qn
blobs = [open(p, 'rb').read() for p in sys.argv[1:]]
failed = set()
A_R, A_BR, A_FLD = qn('a:r'), qn('a:br'), qn('a:fld')
R_IDS = (qn('r:embed'), qn('r:id'), qn('r:link'), qn('r:pict'))
def marks(rpr):
    if rpr is None:
        return []
    m = []
    if rpr.get('b') in ('1', 'true'): m.append('bold')
    if rpr.get('i') in ('1', 'true'): m.append('italic')
    u = rpr.get('u')
    if u and u != 'none': m.append({'underline': u})
    base = rpr.get('baseline')
    if base and base != '0': m.append('superscript' if int(base) > 0 else 'subscript')
    cap = rpr.get('cap')
    if cap == 'small': m.append('smallCaps')
    elif cap == 'all': m.append('allCaps')
    return m
def story(tf, part):
    paras = []
    offset = 0
    for p in tf.paragraphs:
        ppr = p._p.pPr
        lst = None
        if ppr is not None:
            for child in ppr:
                tag = child.tag.rsplit('}', 1)[-1]
                if tag == 'buChar': lst = {'bullet': child.get('char')}
                elif tag == 'buAutoNum': lst = {'scheme': child.get('type'), 'start': child.get('startAt')}
        runs = []
        start = offset
        for child in p._p:
            if child.tag == A_R:
                link = None
                rpr = child.rPr
                if rpr is not None:
                    h = rpr.find(qn('a:hlinkClick'))
                    if h is not None:
                        rid = h.get(qn('r:id'))
                        link = part.rels[rid].target_ref if rid in part.rels else None
                text = child.text
                runs.append({'kind': 'text', 'text': text, 'marks': marks(rpr), 'link': link,
                             'start': offset, 'end': offset + len(text)})
                offset += len(text)
            elif child.tag == A_BR:
                runs.append({'kind': 'lineBreak', 'start': offset, 'end': offset + 1})
                offset += 1
            elif child.tag == A_FLD:
                text = ''.join(child.itertext())
                runs.append({'kind': 'field', 'type': child.get('type'), 'text': text, 'start': offset, 'end': offset + len(text)})
                offset += len(text)
        paras.append({'level': p.level, 'alignment': str(p.alignment), 'list': lst, 'runs': runs,
                      'start': start, 'end': offset})
        offset += 1
    return paras
def object_of(el, part):
    rids = [v for e in el.iter() for k, v in e.attrib.items() if k in R_IDS]
    parts, external = [], []
    for rid in rids:
        rel = part.rels.get(rid)
        if rel is None: continue
        (external if rel.is_external else parts).append(rel.target_ref if rel.is_external else str(rel.target_part.partname))
    gd = el.find('.//' + qn('a:graphicData'))
    return {'element': el.tag, 'uri': gd.get('uri') if gd is not None else None, 'relationshipIds': rids,
            'parts': parts, 'externalTargets': external}
def shape_facts(shape, part, sha, path):
    el = shape._element
    cnv = next((e for e in el.iter(qn('p:cNvPr'))), None)
    d = {'id': shape.shape_id, 'name': shape.name, 'kind': str(shape.shape_type),
         'hidden': cnv is not None and cnv.get('hidden') in ('1', 'true'),
         'title': cnv.get('title') if cnv is not None else None,
         'description': cnv.get('descr') if cnv is not None else None,
         'provenance': {'part': str(part.partname), 'sha256': sha, 'path': path}}
    if shape.is_placeholder:
        d['placeholder'] = {'type': str(shape.placeholder_format.type), 'index': shape.placeholder_format.idx}
    if shape.has_text_frame:
        d['stories'] = [story(shape.text_frame, part)]
    if getattr(shape, 'has_table', False) and shape.has_table:
        t = shape.table
        rows = []
        for r, row in enumerate(t.rows):
            cells = []
            for c, cell in enumerate(row.cells):
                cells.append({'row': r, 'column': c, 'gridSpan': cell.span_width, 'rowSpan': cell.span_height,
                              'merged': cell.is_spanned, 'origin': cell.is_merge_origin,
                              'story': story(cell.text_frame, part)})
            rows.append(cells)
        d['table'] = {'columns': len(t.columns), 'rows': rows}
    if el.tag in (qn('p:pic'), qn('p:graphicFrame')) or shape.shape_type == 7:
        d['object'] = object_of(el, part)
    if shape.shape_type == 6:
        d['children'] = [shape_facts(s, part, sha, path + [i]) for i, s in enumerate(shape.shapes)]
    return d
def comments_of(slide):
    out = []
    for rel in slide.part.rels.values():
        if rel.reltype.endswith('/comments'):
            root = etree.fromstring(rel.target_part.blob)
            for cm in root:
                out.append({'author': cm.get('authorId'), 'date': cm.get('dt'), 'idx': cm.get('idx'),
                            'text': ''.join(cm.itertext())})
    return out
def one(i, b):
    try:
        archive = zipfile.ZipFile(io.BytesIO(b))
        sha_of = lambda part: hashlib.sha256(archive.read(str(part.partname)[1:])).hexdigest()
        prs = pptx.Presentation(io.BytesIO(b))
        slides = []
        for n, slide in enumerate(prs.slides):
            sha = sha_of(slide.part)
            root = slide._element
            s = {'index': n, 'id': slide.slide_id, 'name': root.cSld.get('name'), 'hidden': root.get('show') == '0',
                 'provenance': {'part': str(slide.part.partname), 'sha256': sha},
                 'shapes': [shape_facts(sh, slide.part, sha, [i]) for i, sh in enumerate(slide.shapes)],
                 'comments': comments_of(slide)}
            if slide.has_notes_slide:
                notes = slide.notes_slide
                s['notes'] = {'text': notes.notes_text_frame.text if notes.notes_text_frame else '',
                              'part': str(notes.part.partname), 'sha256': sha_of(notes.part)}
            slides.append(s)
        json.dumps({'slides': slides}, sort_keys=True)
    except Exception:
        failed.add(i)
for line in sys.stdin:
    each = []
    t = time.perf_counter()
    for i, b in enumerate(blobs):
        s = time.perf_counter()
        one(i, b)
        each.append(time.perf_counter() - s)
    print(time.perf_counter() - t, len(failed), *each, flush=True)
)";

void BM_ExportSampleDecksFromBytes_PythonPptx(benchmark::State& state) {
  static PythonYardstick child(kPythonServer);
  int failed = 0;
  std::vector<double> each;
  for (auto _ : state) {
    const double seconds = child.pass("pass", &failed, &each);
    if (seconds < 0) return state.SkipWithError("python-pptx is not available");
    state.SetIterationTime(seconds);
    for (std::size_t i = 0; i < each.size(); ++i) fastest(kPythonPptx)[i] = std::min(fastest(kPythonPptx)[i], each[i]);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
  state.counters["failed"] = failed;
}

BENCHMARK(BM_ExportSampleDecksFromBytes_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSampleDecksFromBytes_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOpenSampleDecks_Velmora)->Unit(benchmark::kMillisecond);

void print_decks() {
  std::printf("\n%-44s %10s %10s %8s %10s %10s %8s\n", "deck (fastest round)", "export ms", "py ms", "x faster",
              "open ms", "exp open", "exp/open");
  double sums[kPaths] = {};
  for (std::size_t i = 0; i < deck_paths().size(); ++i) {
    for (int p = 0; p < kPaths; ++p) sums[p] += fastest(static_cast<Path>(p))[i];
    const double ours = fastest(kBytesToContent)[i], theirs = fastest(kPythonPptx)[i];
    const double open = fastest(kOpen)[i], exported = fastest(kExportOpen)[i];
    std::printf("%-44s %10.3f %10.3f %8.1f %10.3f %10.3f %8.2f\n", deck_paths()[i].filename().string().c_str(),
                ours * 1e3, theirs * 1e3, theirs / ours, open * 1e3, exported * 1e3, exported / open);
  }
  std::printf("%-44s %10.3f %10.3f %8.1f %10.3f %10.3f %8.2f\n", "total (sum of the fastest rounds)",
              sums[kBytesToContent] * 1e3, sums[kPythonPptx] * 1e3, sums[kPythonPptx] / sums[kBytesToContent],
              sums[kOpen] * 1e3, sums[kExportOpen] * 1e3, sums[kExportOpen] / sums[kOpen]);
  std::printf(
      "targets: bytes to content at least 10x faster than python-pptx; exporting an open deck at most 0.5x "
      "its opening time\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  return velmora_bench::run_with_ratios(
      argc, argv, print_decks,
      {{"bytes to content (MB/s of PPTX) vs python-pptx collecting the same facts",
        "BM_ExportSampleDecksFromBytes_Velmora", "BM_ExportSampleDecksFromBytes_PythonPptx"}});
}

// Writing, reading and measuring the stored package JSON of a large synthetic
// package, beside RapidJSON's Writer and DOM parse of the same text. The
// ratios (ours / RapidJSON, by bytes per second of the fastest repetition:
// above 1 means faster) are printed at the end.
#include "pptx/model/package_json.hpp"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pptx/model/package.hpp"
#include "ratio_reporter.hpp"

namespace model = velmora::pptx::model;

namespace {

constexpr int kSlides = 300;
constexpr int kShapesPerSlide = 100;  // 30,000 shapes
constexpr int kMediaParts = 40;
constexpr std::size_t kMediaBytes = 1 << 20;  // 40 MiB of media

model::TextBody make_text(int seed) {
  model::TextBody body;
  body.anchor = "t";
  body.wrap = true;
  for (int p = 0; p < 2; ++p) {
    model::TextParagraph paragraph;
    paragraph.properties.level = static_cast<std::uint32_t>(p);
    paragraph.properties.alignment = "l";
    for (int r = 0; r < 2; ++r) {
      model::TextRun run;
      run.text =
          "Quarterly results, region " + std::to_string(seed % 97) + " \"north\" and line " + std::to_string(p * 2 + r);
      run.properties.fontSizePt = 18.0 + r;
      run.properties.bold = (seed + r) % 2 == 0;
      run.properties.fontFamily = "Calibri";
      model::ColorValue color;
      color.themeColor = "accent1";
      color.luminanceModulation = 0.75;
      run.properties.color = color;
      paragraph.runs.push_back(std::move(run));
    }
    body.paragraphs.push_back(std::move(paragraph));
  }
  return body;
}

model::ShapeCommon make_common(std::uint32_t id, int seed) {
  model::ShapeCommon common;
  common.id = id;
  common.name = "Shape " + std::to_string(id);
  if (seed % 5 == 0) common.description = "Alt text for shape " + std::to_string(id);
  if (seed % 7 == 0) common.placeholder = model::Placeholder{"body", static_cast<std::uint32_t>(seed % 9), {}, {}};
  common.transform.x = 914400LL * (seed % 10);
  common.transform.y = 457200LL * (seed % 13);
  common.transform.width = 3048000 + seed;
  common.transform.height = 1524000 + seed;
  common.transform.rotationDeg = (seed % 4) * 22.5;
  return common;
}

model::ShapeNode make_shape(std::uint32_t id, int seed) {
  model::Shape shape;
  shape.common = make_common(id, seed);
  shape.geometry = seed % 3 == 0 ? "roundRect" : "rect";
  if (seed % 3 == 0) shape.adjustValues = {{"adj", 0.16667}};
  model::ShapeFill fill;
  fill.type = "solid";
  model::ColorValue color;
  color.rgb = "4472C4";
  fill.color = color;
  shape.fill = fill;
  model::ShapeOutline outline;
  outline.width = 12700.0;
  outline.color = color;
  shape.outline = outline;
  shape.text = make_text(seed);
  return shape;
}

model::ShapeNode make_table(std::uint32_t id, int seed) {
  model::Table table;
  table.grid = {2286000, 2286000, 2286000, 2286000};
  table.properties.firstRow = true;
  table.properties.bandRow = true;
  table.properties.styleId = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";
  for (int r = 0; r < 4; ++r) {
    model::TableRow row;
    row.height = 370840;
    for (int c = 0; c < 4; ++c) {
      model::TableCell cell;
      cell.text = make_text(seed + r * 4 + c);
      row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  }
  model::GraphicFrame frame;
  frame.common = make_common(id, seed);
  frame.data = std::move(table);
  return frame;
}

model::ShapeNode make_picture(std::uint32_t id, int seed) {
  model::Picture picture;
  picture.common = make_common(id, seed);
  picture.relationshipId = "rId" + std::to_string(seed % 10 + 2);
  picture.mediaPartPath = "ppt/media/image" + std::to_string(seed % kMediaParts + 1) + ".png";
  picture.crop = {0, 1250, 0, 2500};
  return picture;
}

model::PptxPackage make_package() {
  model::PptxPackage package;
  package.presentation.partPath = "ppt/presentation.xml";
  package.presentation.widthEmu = 12192000;
  package.presentation.heightEmu = 6858000;
  package.presentation.masterPartPaths = {"ppt/slideMasters/slideMaster1.xml"};
  std::mt19937 random(12345);
  for (int s = 0; s < kSlides; ++s) {
    const std::string path = "ppt/slides/slide" + std::to_string(s + 1) + ".xml";
    package.presentation.slides.push_back({static_cast<std::uint32_t>(256 + s), "rId" + std::to_string(s + 7), path});
    model::Slide slide;
    slide.partPath = path;
    slide.layoutPartPath = "ppt/slideLayouts/slideLayout2.xml";
    slide.hidden = false;
    slide.notes = "Speaker notes for slide " + std::to_string(s + 1);
    for (int k = 0; k < kShapesPerSlide; ++k) {
      const int seed = s * kShapesPerSlide + k;
      const auto id = static_cast<std::uint32_t>(k + 2);
      if (k % 20 == 19) {
        slide.shapes.push_back(make_table(id, seed));
      } else if (k % 10 == 9) {
        slide.shapes.push_back(make_picture(id, seed));
      } else if (k % 25 == 24) {
        model::GroupShape group;
        group.common = make_common(id, seed);
        group.common.transform.childX = 0;
        group.common.transform.childY = 0;
        group.common.transform.childWidth = 100;
        group.common.transform.childHeight = 100;
        group.children.push_back(make_shape(id + 1000, seed));
        group.children.push_back(make_shape(id + 2000, seed + 1));
        slide.shapes.push_back(std::move(group));
      } else {
        slide.shapes.push_back(make_shape(id, seed));
      }
    }
    package.slides.push_back(std::move(slide));
    package.relationships[path] = {{"rId1",
                                    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout",
                                    "../slideLayouts/slideLayout2.xml", model::TargetMode::internal,
                                    std::string("ppt/slideLayouts/slideLayout2.xml")}};
  }
  for (int m = 0; m < kMediaParts; ++m) {
    model::MediaPart media;
    media.partPath = "ppt/media/image" + std::to_string(m + 1) + ".png";
    media.contentType = "image/png";
    std::vector<std::uint8_t> bytes(kMediaBytes);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    media.bytes = std::move(bytes);
    package.media.push_back(std::move(media));
  }
  return package;
}

const model::PptxPackage& package() {
  static const model::PptxPackage p = make_package();
  return p;
}

const std::string& package_text() {
  static const std::string text = [] {
    std::string out;
    model::write_package_json(package(), out);
    return out;
  }();
  return text;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(package_text().size()));
}

void BM_RecordWrite(benchmark::State& state) {
  const auto& p = package();
  for (auto _ : state) {
    std::string out;
    out.reserve(128);
    model::write_package_json(p, out);
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state);
}

// The same with one output buffer kept across runs (its capacity reused), which
// takes allocation, growth and page faults out of both sides.
void BM_RecordWriteReused(benchmark::State& state) {
  const auto& p = package();
  std::string out;
  for (auto _ : state) {
    out.clear();
    model::write_package_json(p, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != package_text()) state.SkipWithError("text differs from the first write");
  set_bytes(state);
}

void BM_RecordMeasure(benchmark::State& state) {
  const auto& p = package();
  for (auto _ : state) {
    velmora::json::Budget budget{std::numeric_limits<std::int64_t>::max()};
    auto measured = model::measure_package_json(p, budget);
    const auto length = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - budget.remaining);
    benchmark::DoNotOptimize(length);
    if (!measured || length != package_text().size())
      state.SkipWithError("measured length differs from written length");
  }
  set_bytes(state);
}

void BM_RecordRead(benchmark::State& state) {
  const auto& text = package_text();
  for (auto _ : state) {
    auto parsed = model::parse_package_json(text);
    if (!parsed) state.SkipWithError(parsed.error().display().c_str());
    benchmark::DoNotOptimize(parsed);
  }
  set_bytes(state);
}

void BM_RapidJsonWriter(benchmark::State& state) {
  rapidjson::Document document;
  document.Parse(package_text().c_str(), package_text().size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  set_bytes(state);
}

void BM_RapidJsonWriterReused(benchmark::State& state) {
  rapidjson::Document document;
  document.Parse(package_text().c_str(), package_text().size());
  rapidjson::StringBuffer buffer;
  for (auto _ : state) {
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  set_bytes(state);
}

void BM_RapidJsonDomParse(benchmark::State& state) {
  const auto& text = package_text();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) state.SkipWithError("rapidjson parse error");
    benchmark::DoNotOptimize(document);
  }
  set_bytes(state);
}

}  // namespace

BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWriteReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWriterReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMeasure)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return velmora_bench::run_with_ratios(
      argc, argv, [] { std::printf("package text: %zu bytes\n", package_text().size()); },
      {{"write, fresh buffer: record writer / RapidJSON Writer", "BM_RecordWrite", "BM_RapidJsonWriter"},
       {"write, buffer reused: record writer / RapidJSON Writer", "BM_RecordWriteReused", "BM_RapidJsonWriterReused"},
       {"read: record reader / RapidJSON DOM parse", "BM_RecordRead", "BM_RapidJsonDomParse"}});
}

// JSON engine throughput: writing and reading a large synthetic document of
// records through the record descriptions, beside RapidJSON's Writer and DOM
// parse of the same text in the same run. The ratios are printed at the end
// (ours / RapidJSON, by bytes per second: above 1 means faster).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "json/record.hpp"
#include "ratio_reporter.hpp"

namespace json = velmora::json;

namespace doc {

struct Run {
  std::string text;
  double sizePt = 0;
  bool bold = false;
  std::optional<std::string> color;
};
struct Paragraph {
  std::uint32_t level = 0;
  std::vector<Run> runs;
};
struct Item {
  std::string id;
  std::string name;
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  double rotationDeg = 0;
  bool hidden = false;
  std::vector<double> path;
  std::vector<Paragraph> paragraphs;
};
struct Document {
  std::string title;
  std::vector<Item> items;
};

}  // namespace doc

template <>
struct json::record_traits<doc::Run> {
  static constexpr std::string_view name = "Run";
  static constexpr auto members = std::tuple{
      json::member("text", &doc::Run::text),
      json::member("sizePt", &doc::Run::sizePt),
      json::member("bold", &doc::Run::bold).omit_if_equal<false>().defaulted(),
      json::member("color", &doc::Run::color),
  };
};
template <>
struct json::record_traits<doc::Paragraph> {
  static constexpr std::string_view name = "Paragraph";
  static constexpr auto members = std::tuple{
      json::member("level", &doc::Paragraph::level),
      json::member("runs", &doc::Paragraph::runs),
  };
};
template <>
struct json::record_traits<doc::Item> {
  static constexpr std::string_view name = "Item";
  static constexpr auto members = std::tuple{
      json::member("id", &doc::Item::id),
      json::member("name", &doc::Item::name),
      json::member("x", &doc::Item::x),
      json::member("y", &doc::Item::y),
      json::member("width", &doc::Item::width),
      json::member("height", &doc::Item::height),
      json::member("rotationDeg", &doc::Item::rotationDeg),
      json::member("hidden", &doc::Item::hidden).omit_if_equal<false>().defaulted(),
      json::member("path", &doc::Item::path),
      json::member("paragraphs", &doc::Item::paragraphs),
  };
};
template <>
struct json::record_traits<doc::Document> {
  static constexpr std::string_view name = "Document";
  static constexpr auto members = std::tuple{
      json::member("title", &doc::Document::title),
      json::member("items", &doc::Document::items),
  };
};

namespace {

const doc::Document& document() {
  static const doc::Document d = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* words[] = {"Quarterly", "revenue", "grew", "by",    "twelve",     "percent",  "über",       "café",
                           "naïve",     "résumé",  "deck", "slide", "\"quoted\"", "tab\tbed", "line\nbreak"};
    doc::Document d;
    d.title = "Synthetic deck";
    for (int i = 0; i < 20000; ++i) {
      doc::Item it;
      it.id = "slide:" + std::to_string(i / 20) + ":shape:" + std::to_string(i);
      it.name = "Text Box " + std::to_string(i);
      it.x = static_cast<std::int64_t>(rng() % 12192000);
      it.y = static_cast<std::int64_t>(rng() % 6858000);
      it.width = 12700 * static_cast<std::int64_t>(rng() % 500);
      it.height = 12700 * static_cast<std::int64_t>(rng() % 300);
      it.rotationDeg = (i % 7 == 0) ? unit(rng) * 360.0 : 0.0;
      it.hidden = i % 13 == 0;
      for (int k = 0; k < 8; ++k) it.path.push_back(k % 2 ? unit(rng) : static_cast<double>(k) * 0.125);
      for (int p = 0; p < 3; ++p) {
        doc::Paragraph para;
        para.level = static_cast<std::uint32_t>(p);
        for (int r = 0; r < 3; ++r) {
          doc::Run run;
          for (int w = 0; w < 6; ++w) {
            if (w) run.text += ' ';
            run.text += words[rng() % std::size(words)];
          }
          run.sizePt = 10.0 + static_cast<double>(rng() % 40) * 0.5;
          run.bold = r == 1;
          if (r != 2) run.color = "#1F497D";
          para.runs.push_back(std::move(run));
        }
        it.paragraphs.push_back(std::move(para));
      }
      d.items.push_back(std::move(it));
    }
    return d;
  }();
  return d;
}

const std::string& document_text() {
  static const std::string text = json::to_json(document());
  return text;
}

// The same document through RapidJSON's Writer, member for member.
template <class Writer>
void rapid_write(Writer& w, const doc::Document& d) {
  w.StartObject();
  w.Key("title");
  w.String(d.title.data(), static_cast<rapidjson::SizeType>(d.title.size()));
  w.Key("items");
  w.StartArray();
  for (const auto& it : d.items) {
    w.StartObject();
    w.Key("id");
    w.String(it.id.data(), static_cast<rapidjson::SizeType>(it.id.size()));
    w.Key("name");
    w.String(it.name.data(), static_cast<rapidjson::SizeType>(it.name.size()));
    w.Key("x");
    w.Int64(it.x);
    w.Key("y");
    w.Int64(it.y);
    w.Key("width");
    w.Int64(it.width);
    w.Key("height");
    w.Int64(it.height);
    w.Key("rotationDeg");
    w.Double(it.rotationDeg);
    if (it.hidden) {
      w.Key("hidden");
      w.Bool(true);
    }
    w.Key("path");
    w.StartArray();
    for (double v : it.path) w.Double(v);
    w.EndArray();
    w.Key("paragraphs");
    w.StartArray();
    for (const auto& p : it.paragraphs) {
      w.StartObject();
      w.Key("level");
      w.Uint(p.level);
      w.Key("runs");
      w.StartArray();
      for (const auto& r : p.runs) {
        w.StartObject();
        w.Key("text");
        w.String(r.text.data(), static_cast<rapidjson::SizeType>(r.text.size()));
        w.Key("sizePt");
        w.Double(r.sizePt);
        if (r.bold) {
          w.Key("bold");
          w.Bool(true);
        }
        w.Key("color");
        if (r.color)
          w.String(r.color->data(), static_cast<rapidjson::SizeType>(r.color->size()));
        else
          w.Null();
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void BM_RecordWrite(benchmark::State& state) {
  const auto& d = document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    out.reserve(128);
    json::write_json(out, d);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_RapidJsonWriter(benchmark::State& state) {
  const auto& d = document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    rapid_write(w, d);
    bytes = sb.GetSize();
    benchmark::DoNotOptimize(sb.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// The same with one output buffer kept across documents (its capacity reused),
// which takes allocation and page faults out of both sides.
void BM_RecordWriteReused(benchmark::State& state) {
  const auto& d = document();
  std::string out;
  for (auto _ : state) {
    out.clear();
    json::write_json(out, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}

void BM_RapidJsonWriterReused(benchmark::State& state) {
  const auto& d = document();
  rapidjson::StringBuffer sb;
  for (auto _ : state) {
    sb.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    rapid_write(w, d);
    benchmark::DoNotOptimize(sb.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sb.GetSize()) * state.iterations());
}

void BM_RecordRead(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto r = json::parse_json<doc::Document>(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r->items.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_RapidJsonDomParse(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(&d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

// Reading alone: the previous result is destroyed, and the allocator has
// settled its freed blocks, with the timer stopped (the records own their
// strings and lists, so freeing a large document is a cost of its own).
void settle_allocator() {
  // A large request makes the allocator merge the small blocks just freed.
  auto* block = new char[1 << 20];
  benchmark::DoNotOptimize(block);
  delete[] block;
}

void BM_RecordReadOnly(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto r = json::parse_json<doc::Document>(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r->items.data());
    state.PauseTiming();
    {
      auto done = std::move(r);
    }
    settle_allocator();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_RapidJsonDomParseOnly(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(text.data(), text.size());
    if (d->HasParseError()) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(d.get());
    state.PauseTiming();
    d.reset();
    settle_allocator();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_RecordMeasure(benchmark::State& state) {
  const auto& d = document();
  for (auto _ : state) {
    json::Budget b{INT64_MAX};
    auto r = json::measure_json(b, d);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(document_text().size()) * state.iterations());
}

BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RapidJsonWriter)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RecordWriteReused)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RapidJsonWriterReused)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RecordReadOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RapidJsonDomParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RecordMeasure)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return velmora_bench::run_with_ratios(
      argc, argv, [] { std::printf("document: %zu bytes\n", document_text().size()); },
      {{"write: record writer / RapidJSON Writer", "BM_RecordWrite", "BM_RapidJsonWriter"},
       {"write, buffer reused: record writer / RapidJSON Writer", "BM_RecordWriteReused", "BM_RapidJsonWriterReused"},
       {"read (previous result freed in the loop): record reader / RapidJSON DOM parse", "BM_RecordRead",
        "BM_RapidJsonDomParse"},
       {"read alone: record reader / RapidJSON DOM parse", "BM_RecordReadOnly", "BM_RapidJsonDomParseOnly"}});
}

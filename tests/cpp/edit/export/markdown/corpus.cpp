// Every sample deck's content (every inclusion on) rendered as Markdown:
// within each byte limit, closing a truncated document with one diagnostic,
// the same Markdown from the content read back from its JSON, the answer text
// of the output the printed value tree; and, when
// markdown-it-py is installed, the Markdown parsed by that independent reader
// shows the blocks the content says (check_markdown.py beside this file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "edit/export/export.hpp"
#include "edit/export/markdown/markdown.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora::edit::structured;
namespace fs = std::filesystem;

TEST(MarkdownCorpus, EveryDeckRendersWithinItsLimitsAndParsesAsItsBlocks) {
  const fs::path folder = fs::current_path() / "markdown_corpus";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto options = *deserialize_export_options(
      R"({"includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true})");
  for (const auto& path : velmora::test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    auto exported = export_package_bytes(velmora::test::read_file_bytes(path), options);
    ASSERT_TRUE(exported) << exported.error().display();
    const auto& content = std::get<PptxStructuredContent>(*exported);
    const std::string json = velmora::json::to_json_value(content).to_json();
    auto back = deserialize_structured_content(json);
    ASSERT_TRUE(back);
    for (std::optional<std::uint32_t> limit : {std::optional<std::uint32_t>(1024), std::optional<std::uint32_t>(4096),
                                               std::optional<std::uint32_t>(65536), std::optional<std::uint32_t>()}) {
      auto out = write_markdown(content, limit);
      ASSERT_TRUE(out) << out.error().message;
      EXPECT_EQ(velmora::json::to_answer_json(*out), velmora::json::to_json_value(*out).to_json());
      EXPECT_LE(out->markdown.size(), limit.value_or(kDefaultMaxBytes));
      std::size_t truncations = 0;
      for (std::size_t i = content.diagnostics.size(); i < out->diagnostics.size(); ++i)
        truncations += out->diagnostics[i].code == DiagnosticCode::truncated ? 1 : 0;
      const bool cut = out->truncated && !content.truncated;
      EXPECT_EQ(truncations, cut ? 1u : 0u);
      if (cut) {
        EXPECT_EQ(out->diagnostics.back().code, DiagnosticCode::truncated);
      }
      EXPECT_EQ(write_markdown(*back, limit)->markdown, out->markdown);
      if (!limit) {
        const std::string stem = path.stem().string();
        std::ofstream(folder / (stem + ".json")) << json;
        std::ofstream(folder / (stem + ".md")) << out->markdown;
      }
    }
  }
  if (std::system("python3 -c 'import markdown_it' 2>/dev/null") != 0)
    GTEST_SKIP() << "markdown-it-py is not installed: the Markdown was not parsed";
  const std::string command =
      "python3 " VELMORA_SOURCE_DIR "/tests/cpp/edit/export/markdown/check_markdown.py " + folder.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

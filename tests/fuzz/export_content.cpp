// Reads arbitrary text as structured content, the way content handed back by
// a host is read before Markdown is written, then checks it and writes its
// Markdown. Nothing may crash, leak or hang; content that reads must write
// again to the length its measure gives and read back to the same record, and
// its Markdown must stay within the byte limit. Seeds in seeds/export_content:
// content exported from small decks, in the object and the array forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edit/export/markdown/markdown.hpp"
#include "edit/export/records.hpp"
#include "run_limits.hpp"

using namespace velmora;

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto content = edit::structured::deserialize_structured_content(text);
  if (!content) return 0;
  const std::string written = json::to_json_value(*content).to_json();
  if (edit::structured::measured_size(*content) != written.size()) std::abort();
  auto back = edit::structured::deserialize_structured_content(written);
  if (!back || !(*back == *content)) std::abort();
  const std::uint32_t limit = 1024 + static_cast<std::uint32_t>(size % 4096);
  auto markdown = edit::structured::write_markdown(*content, limit);
  if (markdown && markdown->markdown.size() > limit) std::abort();
  return 0;
}

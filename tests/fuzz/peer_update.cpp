// Feeds arbitrary bytes as a peer's update to a replica of a small sample
// deck (txt-text.pptx of the shared corpus), through the check a replica runs
// on every update. An update the replica accepts must leave a deck that
// saves, whose saved package opens again and whose every XML part is
// well-formed to an XML reader other than the engine's own (the engine's
// reader is lenient about characters XML forbids); anything else is a fault,
// so the harness aborts. Seeds in seeds/peer_update: the updates of real
// edits of that deck (text typed, a shape added with a fill, a text box, a
// comment, a run formatted, a stroke set), each the diff a peer of client id
// 2 sends a fresh replica of client id 4.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/collaboration.hpp"
#include "edit/digest.hpp"
#include "edit/save.hpp"
#include "edit/session.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "run_limits.hpp"

// The libxml2 entry points the well-formedness check uses.
extern "C" {
typedef struct _xmlDoc xmlDoc;
xmlDoc* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(xmlDoc* doc);
void xmlSetGenericErrorFunc(void* ctx, void (*handler)(void* ctx, const char* msg, ...));
}

using namespace velmora;

namespace {

constexpr int kXmlParseNoNet = 1 << 11;
constexpr int kXmlParseNoError = 1 << 5;
constexpr int kXmlParseNoWarning = 1 << 6;

// The replica's client id; the seeds were made by a peer of another id.
constexpr std::uint64_t kReplicaClient = 4;

void quiet(void*, const char*, ...) {}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "accepted update: %s\n", what);
  std::abort();
}

std::shared_ptr<const std::vector<std::uint8_t>> deck_bytes() {
  static const auto bytes = [] {
    std::FILE* file = std::fopen(VELMORA_SHARED_DIR "/corpus/pptx/txt-text.pptx", "rb");
    std::vector<std::uint8_t> data;
    if (!file) return std::make_shared<const std::vector<std::uint8_t>>();
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      data.insert(data.end(), buffer, buffer + n);
    std::fclose(file);
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
  }();
  return bytes;
}

edit::SessionPtr open_replica(const pptx::model::PptxPackage& package, const std::string& fingerprint) {
  auto session = edit::open_deck_session(package, fingerprint, kReplicaClient);
  return session ? std::move(*session) : nullptr;
}

std::optional<pptx::model::PptxPackage> load(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return std::nullopt;
  return std::move(*package);
}

bool xml_parts_well_formed(const std::vector<std::uint8_t>& saved) {
  auto parts = pptx::package::read_zip_parts(saved);
  if (!parts) return false;
  for (const opc::PackagePart& part : *parts) {
    const std::string_view name = part.name;
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(part.data.data()), static_cast<int>(part.data.size()),
                                nullptr, nullptr, kXmlParseNoNet | kXmlParseNoError | kXmlParseNoWarning);
    if (!doc) {
      std::fprintf(stderr, "part %s is not well-formed XML\n", part.name.c_str());
      return false;
    }
    xmlFreeDoc(doc);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  add_default_run_limits(argc, argv);
  xmlSetGenericErrorFunc(nullptr, quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::optional<pptx::model::PptxPackage> package = load(deck_bytes());
  static const std::string fingerprint = edit::sha256_hex(*deck_bytes());
  if (!package) return 0;
  // Opened anew for every input: an accepted update changes the replica.
  edit::SessionPtr replica = open_replica(*package, fingerprint);
  if (!replica) return 0;
  if (!edit::apply_peer_update(*replica, std::span(data, size))) return 0;
  auto saved = edit::save_deck_to_pptx(*replica);
  if (!saved) fault("the replica cannot save");
  auto reopened = load(std::make_shared<const std::vector<std::uint8_t>>(*saved));
  if (!reopened || !open_replica(*reopened, edit::sha256_hex(*saved))) fault("the saved deck does not open again");
  if (!xml_parts_well_formed(*saved)) fault("the saved deck holds XML other readers refuse");
  return 0;
}

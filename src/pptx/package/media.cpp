// The media parts and the diagram drawings that slides refer to.
#include <algorithm>

#include "pptx/package/load_steps.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

namespace detail {

namespace {

// The open shape lists of a walk and the next shape of each; one stack
// serves the walks of every slide.
using ShapeListStack = std::vector<std::pair<const std::vector<model::ShapeNode>*, std::size_t>>;

void collect_diagram_drawing_paths(const std::vector<model::ShapeNode>& shapes, std::vector<std::string>& out,
                                   ShapeListStack& stack) {
  stack.assign(1, {&shapes, 0});
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    const model::ShapeNode& node = (*list)[next++];
    if (const auto* group = std::get_if<model::GroupShape>(&node.as_variant())) {
      stack.emplace_back(&group->children, 0);
    } else if (const auto* frame = std::get_if<model::GraphicFrame>(&node.as_variant())) {
      if (const auto* diagram = std::get_if<model::GraphicDiagram>(&frame->data); diagram && diagram->drawingPartPath)
        out.push_back(*diagram->drawingPartPath);
    }
  }
}

}  // namespace

std::vector<model::MediaPart> read_media_parts(Loader& ld, const ContentTypes& content_types) {
  std::vector<model::MediaPart> media;
  for (const opc::PackagePart& p : ld.parts) {
    if (!is_media_part(p.name)) continue;
    model::MediaPart m;
    m.partPath = p.name;
    if (auto o = content_types.overrides.find(p.name); o != content_types.overrides.end()) {
      m.contentType = o->second;
    } else {
      m.contentType = "application/octet-stream";
      if (std::size_t dot = p.name.rfind('.'); dot != std::string::npos) {
        std::string ext = p.name.substr(dot + 1);
        for (char& c : ext)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (auto d = content_types.defaults.find(ext); d != content_types.defaults.end()) m.contentType = d->second;
      }
    }
    // Left in the archive, the content is checked with the entries no step
    // read: a part that fails there fails the load, as its read would.
    if (!ld.reach.mediaContent) {
      media.push_back(std::move(m));
      continue;
    }
    // The package's media list holds the content (or views it where the
    // archive keeps it); the part keeps only its place in the archive.
    if (ld.archiveStays && p.location && p.location->method == 0) {
      auto stored = opc::read_stored(*p.location, ld.archive);
      if (!stored) continue;
      m.bytes = model::MediaBytes::viewing(*stored, ld.archiveOwner);
    } else {
      auto bytes = opc::read_part_bytes(p, ld.archive);
      if (!bytes) continue;
      m.bytes = std::move(*bytes);
    }
    ld.mark_read(p);
    media.push_back(std::move(m));
  }
  return media;
}

std::vector<model::DiagramDrawing> read_diagram_drawings(Loader& ld, const model::SlideList& slides) {
  std::vector<std::string> paths;
  ShapeListStack stack;
  for (const auto& s : slides) collect_diagram_drawing_paths(s.shapes, paths, stack);
  std::stable_sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<model::DiagramDrawing> out;
  for (const std::string& path : paths) {
    auto content = ld.read_named(path);
    if (!content || !*content) continue;
    auto part = xml::parse_xml_part_read_only(**content, path, ld.budget, nullptr, &ld.chunks);
    if (!part) continue;
    auto trees = xml::descendants_by_local_name_owned(part->root(), "spTree");
    if (trees.empty()) continue;
    auto shapes = content::read_shape_tree(*trees.front(), relationships_of(ld.rels, path), path, ld.budget);
    if (!shapes || shapes->empty() || !check_group_depth(*shapes, path)) continue;
    out.push_back(model::DiagramDrawing{path, std::move(*shapes)});
  }
  return out;
}

}  // namespace detail

}  // namespace velmora::pptx::package

// The relationship parts, relationship targets and the content types.
#include <algorithm>

#include "json/try.hpp"
#include "pptx/package/load_steps.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

using xml::XmlElement;

std::optional<std::string> relationship_source_path(std::string_view name) {
  // Most names end otherwise, which settles them before any search; a name
  // that ends so holds its ".rels" wholly after any "/_rels/".
  if (!name.ends_with(".rels")) return std::nullopt;
  if (name == "_rels/.rels") return std::string();
  std::size_t at = name.rfind("/_rels/");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view dir = name.substr(0, at);
  std::string_view file = name.substr(at + 7);
  file.remove_suffix(5);
  // Sized once: the path is built in a single block.
  std::string out;
  out.reserve(dir.size() + 1 + file.size());
  out.append(dir).push_back('/');
  out.append(file);
  return out;
}

namespace {

// Whether `path` is one or more segments, none empty and none starting with
// '.', between single slashes: "." and ".." are then not among them, and
// the path resolves to itself.
bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '.' || path.back() == '/') return false;
  for (std::size_t i = 1; i + 1 < path.size(); ++i)
    if (path[i] == '/' && (path[i + 1] == '/' || path[i + 1] == '.')) return false;
  return true;
}

// The resolution of the usual target, some "../" steps and then a plain
// path, from a source whose folder has no empty segment: each step drops the
// folder's last segment, and the plain path follows what is left. Nothing
// for any other target or source (or a step above the package root), which
// the general walk resolves.
std::optional<std::string> resolve_plain_target(std::string_view source, std::string_view target) {
  const std::size_t slash = source.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : source.substr(0, slash);
  if (slash != std::string_view::npos &&
      (folder.empty() || folder.front() == '/' || folder.back() == '/' || folder.find("//") != std::string_view::npos))
    return std::nullopt;
  while (target.starts_with("../")) {
    if (folder.empty()) return std::nullopt;
    const std::size_t last = folder.rfind('/');
    folder = last == std::string_view::npos ? std::string_view() : folder.substr(0, last);
    target.remove_prefix(3);
  }
  if (!is_plain_relative_path(target)) return std::nullopt;
  if (folder.empty()) return std::string(target);
  std::string out;
  out.reserve(folder.size() + 1 + target.size());
  out.append(folder).push_back('/');
  out.append(target);
  return out;
}

}  // namespace

std::expected<std::string, PackageError> resolve_target_path(std::string_view source, std::string_view target) {
  // Each form refused holds a ':', which most targets do not.
  if (target.find(':') != std::string_view::npos &&
      (target.find("://") != std::string_view::npos || target.starts_with("mailto:") || target.starts_with("data:")))
    return std::unexpected(PackageError::invalid_relationship_target(std::string(source), std::string(target)));
  // Backslashes read as slashes; a target rarely holds one, so it is
  // copied only then.
  std::string_view t = target.substr(0, target.find('#'));
  std::string slashed;
  if (t.find('\\') != std::string_view::npos) {
    slashed = t;
    std::ranges::replace(slashed, '\\', '/');
    t = slashed;
  }
  if (std::optional<std::string> plain = resolve_plain_target(source, t)) return std::move(*plain);
  // The resolved path is built in place: its segments are never empty, so
  // ".." drops everything from the last '/' on.
  std::string out;
  out.reserve(source.size() + t.size());
  const auto push = [&out](std::string_view piece) {
    if (!out.empty()) out.push_back('/');
    out.append(piece);
  };
  const auto for_each_segment = [](std::string_view path, auto&& each) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      if (!each(path.substr(start, end - start))) return false;
      start = end + 1;
    }
    return true;
  };
  if (t.empty() || t[0] != '/') {
    std::size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) {
      // A folder without empty segments, as part names have, is taken whole.
      const std::string_view folder = source.substr(0, slash);
      if (!folder.empty() && folder.front() != '/' && folder.back() != '/' &&
          folder.find("//") == std::string_view::npos) {
        out.append(folder);
      } else {
        for_each_segment(folder, [&](std::string_view piece) {
          if (!piece.empty()) push(piece);
          return true;
        });
      }
    }
  }
  std::string_view rest(t);
  while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  const bool climbed = for_each_segment(rest, [&](std::string_view piece) {
    if (piece == "..") {
      if (out.empty()) return false;
      const std::size_t last = out.rfind('/');
      out.resize(last == std::string::npos ? 0 : last);
    } else if (!piece.empty() && piece != ".") {
      push(piece);
    }
    return true;
  });
  if (!climbed || out.empty())
    return std::unexpected(PackageError::invalid_relationship_target(std::string(source), std::string(t)));
  return out;
}

namespace {

// The value stored under exactly `name` among attributes sorted by name.
std::optional<std::string_view> sorted_attribute(std::span<const xml::XmlAttributes::View> attributes,
                                                 std::string_view name) {
  for (const auto& [n, v] : attributes)
    if (n == name) return v;
  return std::nullopt;
}

// The relationships a relationship part lists, unresolved: each one's
// attributes as written and whether its target is external. They are
// gathered in `scratch`, which keeps its room from one part to the next, and
// moved into a list of exactly their number: the list stays with the package,
// and growing it one relationship at a time would move every relationship a
// few times over.
std::expected<RelationshipList, PackageError> read_listed_relationships(std::span<const std::uint8_t> bytes,
                                                                        std::string_view part, ParseBudget& budget,
                                                                        RelationshipList& scratch) {
  scratch.clear();
  const xml::RootChildVisitor visit = [&scratch](std::string_view name,
                                                 std::span<const xml::XmlAttributes::View> attributes) {
    if (xml::local_name(name) != "Relationship") return;
    model::Relationship& r = scratch.emplace_back();
    // One pass over the attributes, which an element holds once each: the
    // four names read differ in length.
    for (const auto& [n, v] : attributes) {
      switch (n.size()) {
        case 2:
          if (n == "Id") r.id = v;
          break;
        case 4:
          if (n == "Type") r.relationshipType = v;
          break;
        case 6:
          if (n == "Target") r.target = v;
          break;
        case 10:
          if (n == "TargetMode" && v == "External") r.targetMode = model::TargetMode::external;
          break;
        default:
          break;
      }
    }
  };
  VELMORA_TRY(xml::read_root_children(bytes, part, budget, visit));
  return RelationshipList(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
}

}  // namespace

namespace detail {

std::expected<model::RelationshipMap, PackageError> read_relationship_parts(Loader& ld) {
  model::RelationshipMap map;
  // Room for the relationships of a usual part, so that the first parts do
  // not grow the list one step at a time.
  RelationshipList scratch;
  scratch.reserve(32);
  for (const opc::PackagePart& part : ld.parts) {
    std::optional<std::string> source = relationship_source_path(part.name);
    if (!source) continue;
    const std::span<const std::uint8_t> content = VELMORA_TRY(ld.read_one(part));
    RelationshipList list = VELMORA_TRY(read_listed_relationships(content, part.name, ld.budget, scratch));
    // The part reads as a whole before any of its relationships is counted
    // or resolved, so a malformed part fails as such.
    for (model::Relationship& r : list) {
      VELMORA_TRY(count_relationship(ld.budget, part.name));
      if (r.targetMode != model::TargetMode::external)
        r.resolvedTarget = VELMORA_TRY(resolve_target_path(*source, r.target));
    }
    map.insert_or_assign(std::move(*source), std::move(list));
  }
  return map;
}

}  // namespace detail

std::optional<std::string> resolve_relationship_target(const RelationshipList& relationships,
                                                       const XmlElement& element) {
  const xml::XmlName* id = xml::attribute(element, "r:id");
  if (!id) id = xml::attribute_by_local_name(element, "id");
  if (!id || relationships.empty()) return std::nullopt;
  for (const auto& r : relationships)
    if (r.id == *id) return r.resolvedTarget;
  return std::nullopt;
}

std::expected<ContentTypes, PackageError> read_content_types(const PartMap& parts, ParseBudget& budget, bool kept) {
  constexpr std::string_view kName = "[Content_Types].xml";
  auto it = parts.find(kName);
  if (it == parts.end()) return std::unexpected(PackageError::missing_part(std::string(kName)));
  ContentTypes types;
  const xml::RootChildVisitor visit = [&types, kept](std::string_view name,
                                                     std::span<const xml::XmlAttributes::View> attributes) {
    if (!kept) return;
    const std::optional<std::string_view> type = sorted_attribute(attributes, "ContentType");
    if (!type) return;
    const std::string_view local = xml::local_name(name);
    if (local == "Default") {
      if (const std::optional<std::string_view> ext = sorted_attribute(attributes, "Extension")) {
        std::string key(*ext);
        for (char& c : key)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        types.defaults.insert_or_assign(std::move(key), std::string(*type));
      }
    } else if (local == "Override") {
      if (std::optional<std::string_view> key = sorted_attribute(attributes, "PartName")) {
        while (!key->empty() && key->front() == '/') key->remove_prefix(1);
        if (key->starts_with("ppt/media/")) types.overrides.insert_or_assign(std::string(*key), std::string(*type));
      }
    }
  };
  VELMORA_TRY(xml::read_root_children(it->second, kName, budget, visit));
  return types;
}

}  // namespace velmora::pptx::package

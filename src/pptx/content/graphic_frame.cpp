// Graphic frames: tables in full, charts and diagrams as references to their
// parts, and anything else by its URI (with an embedded object's fallback
// picture).
#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::string_view kOleObjectUri = "http://schemas.openxmlformats.org/presentationml/2006/ole";

// The first descendant (document order) with that local name.
const xml::XmlElement* first_descendant(const xml::XmlElement& element, std::string_view local) {
  std::vector<std::pair<const xml::XmlElement*, std::size_t>> stack{{&element, 0}};
  while (!stack.empty()) {
    auto& [e, i] = stack.back();
    if (i == e->children.size()) {
      stack.pop_back();
      continue;
    }
    const xml::XmlElement* c = e->children[i++].element();
    if (!c) continue;
    if (xml::local_name(c->name) == local) return c;
    stack.emplace_back(c, 0);
  }
  return nullptr;
}

// "r:<name>", or else the first attribute whose local name is `name`.
const xml::XmlName* relationship_attribute(const xml::XmlElement& element, std::string_view qualified,
                                           std::string_view local) {
  if (const xml::XmlName* v = xml::attribute(element, qualified)) return v;
  return xml::attribute_by_local_name(element, local);
}

std::string_view final_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view strip_leading_repeats(std::string_view text, std::string_view word) {
  while (text.starts_with(word)) text.remove_prefix(word.size());
  return text;
}

std::int64_t positive_or_zero(const xml::XmlElement* element, std::string_view name) {
  auto v = attr_emu(element, name);
  return v && *v > 0 ? *v : 0;
}

std::uint32_t span_of(const xml::XmlElement& tc, std::string_view name) {
  auto v = attr_u32(&tc, name);
  return v && *v > 0 ? *v : 1;
}

Read<model::TableCell> read_cell(const xml::XmlElement& tc, std::string_view part_path, ParseBudget& budget) {
  model::TableCell cell;
  if (const xml::XmlElement* tx_body = xml::child_by_local_name(tc, "txBody")) {
    cell.text = VELMORA_TRY(read_text_body(tx_body->children, part_path, budget));
  }
  const xml::XmlElement* tc_pr = xml::child_by_local_name(tc, "tcPr");
  if (tc_pr) {
    if (auto anchor = attr_copy(tc_pr, "anchor")) cell.text.anchor = std::move(anchor);
    if (auto vert = attr_copy(tc_pr, "vert")) cell.text.vertical = std::move(vert);
    if (auto v = attr_emu(tc_pr, "marL")) cell.text.insetLeft = v;
    if (auto v = attr_emu(tc_pr, "marT")) cell.text.insetTop = v;
    if (auto v = attr_emu(tc_pr, "marR")) cell.text.insetRight = v;
    if (auto v = attr_emu(tc_pr, "marB")) cell.text.insetBottom = v;
  }
  cell.merged = attr_true(&tc, "hMerge") || attr_true(&tc, "vMerge");
  cell.gridSpan = span_of(tc, "gridSpan");
  cell.rowSpan = span_of(tc, "rowSpan");
  if (tc_pr) {
    cell.fill = first_child_fill(tc_pr);
    auto border = [&](std::string_view local) -> std::optional<model::ShapeOutline> {
      const xml::XmlElement* ln = xml::child_by_local_name(*tc_pr, local);
      return ln ? std::optional<model::ShapeOutline>(read_outline(*ln)) : std::nullopt;
    };
    cell.borders.left = border("lnL");
    cell.borders.top = border("lnT");
    cell.borders.right = border("lnR");
    cell.borders.bottom = border("lnB");
  }
  return cell;
}

Read<model::Table> read_table(const xml::XmlElement& tbl, std::string_view part_path, ParseBudget& budget) {
  model::Table table;
  for (const xml::XmlNode& node : tbl.children) {
    const xml::XmlElement* tr = node.element();
    if (!tr || xml::local_name(tr->name) != "tr") continue;
    model::TableRow row;
    for (const xml::XmlNode& cell_node : tr->children) {
      const xml::XmlElement* tc = cell_node.element();
      if (!tc || xml::local_name(tc->name) != "tc") continue;
      row.cells.push_back(VELMORA_TRY(read_cell(*tc, part_path, budget)));
    }
    row.height = positive_or_zero(tr, "h");
    table.rows.push_back(std::move(row));
  }
  if (const xml::XmlElement* grid = xml::child_by_local_name(tbl, "tblGrid")) {
    for (const xml::XmlNode& node : grid->children) {
      const xml::XmlElement* col = node.element();
      if (col && xml::local_name(col->name) == "gridCol") table.grid.push_back(positive_or_zero(col, "w"));
    }
  }
  if (const xml::XmlElement* tbl_pr = xml::child_by_local_name(tbl, "tblPr")) {
    model::TableProperties& p = table.properties;
    p.firstRow = attr_true(tbl_pr, "firstRow");
    p.lastRow = attr_true(tbl_pr, "lastRow");
    p.firstCol = attr_true(tbl_pr, "firstCol");
    p.lastCol = attr_true(tbl_pr, "lastCol");
    p.bandRow = attr_true(tbl_pr, "bandRow");
    p.bandCol = attr_true(tbl_pr, "bandCol");
    if (const xml::XmlElement* style = xml::child_by_local_name(*tbl_pr, "tableStyleId")) {
      std::string id = xml::element_text_owned(*style);
      if (!id.empty()) p.styleId = std::move(id);
    }
  }
  return table;
}

Read<model::GraphicFrameData> read_unknown(const xml::XmlElement& graphic_data, const RelationshipList& relationships,
                                           std::string_view part_path, ParseBudget& budget) {
  model::GraphicUnknown unknown;
  unknown.uri = attr_copy(&graphic_data, "uri");
  if (unknown.uri && *unknown.uri == kOleObjectUri) {
    const xml::XmlElement* from = &graphic_data;
    if (const xml::XmlElement* fallback = child(xml::child_by_local_name(graphic_data, "AlternateContent"), "Fallback"))
      from = fallback;
    if (const xml::XmlElement* pic = child(xml::child_by_local_name(*from, "oleObj"), "pic")) {
      unknown.picture = VELMORA_TRY(read_picture(*pic, relationships, part_path, budget));
    }
  }
  return unknown;
}

}  // namespace

std::vector<std::string> collect_relationship_ids(const xml::XmlElement& rel_ids) {
  // Attributes are held in ascending name order already.
  std::vector<std::string> ids;
  for (const auto& [name, value] : rel_ids.attributes)
    if (name.size() >= 2 && name.starts_with("r:")) ids.emplace_back(value);
  return ids;
}

std::optional<std::string> find_diagram_drawing_path(const RelationshipList& relationships, std::string_view id) {
  auto data_target = resolved_target_of(relationships, id);
  if (!data_target) return std::nullopt;
  const std::string_view key = strip_leading_repeats(final_segment(*data_target), "data");
  for (const model::Relationship& r : relationships) {
    if (!r.relationshipType.ends_with("/diagramDrawing") || !r.resolvedTarget) continue;
    if (strip_leading_repeats(final_segment(*r.resolvedTarget), "drawing") == key) return r.resolvedTarget;
  }
  return std::nullopt;
}

Read<model::GraphicFrame> read_graphic_frame(const xml::XmlElement& element, const RelationshipList& relationships,
                                             std::string_view part_path, ParseBudget& budget) {
  VELMORA_TRY(count_shape(budget, part_path));
  model::GraphicFrame frame;
  frame.data = model::GraphicUnknown{};
  const xml::XmlElement* graphic_data = child(xml::child_by_local_name(element, "graphic"), "graphicData");
  if (graphic_data) {
    if (const xml::XmlElement* tbl = xml::child_by_local_name(*graphic_data, "tbl")) {
      frame.data = VELMORA_TRY(read_table(*tbl, part_path, budget));
    } else if (const xml::XmlElement* chart = first_descendant(*graphic_data, "chart")) {
      model::GraphicChart ref;
      if (const xml::XmlName* id = relationship_attribute(*chart, "r:id", "id")) ref.relationshipId = *id;
      ref.partPath = resolved_target_of(relationships, ref.relationshipId);
      frame.data = std::move(ref);
    } else if (const xml::XmlElement* rel_ids = first_descendant(*graphic_data, "relIds")) {
      model::GraphicDiagram diagram;
      diagram.relationshipIds = collect_relationship_ids(*rel_ids);
      const xml::XmlName* dm = relationship_attribute(*rel_ids, "r:dm", "dm");
      diagram.drawingPartPath =
          find_diagram_drawing_path(relationships, dm ? std::string_view(*dm) : std::string_view());
      frame.data = std::move(diagram);
    } else {
      frame.data = VELMORA_TRY(read_unknown(*graphic_data, relationships, part_path, budget));
    }
  }
  read_nonvisual_and_transform_into(xml::child_by_local_name(element, "nvGraphicFramePr"),
                                    xml::child_by_local_name(element, "xfrm"), frame.common);
  return frame;
}

}  // namespace velmora::pptx::content

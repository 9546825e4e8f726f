#include "pptx/package/load_steps.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

using xml::XmlElement;
using xml::XmlNode;

namespace {

constexpr std::string_view kDefaultTableStylesPath = "ppt/tableStyles.xml";

// The three table styles every reader knows without a package.
constexpr std::string_view kBuiltinTableStyles =
    R"(<a:tblStyleLst xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:tblStyle styleId="{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}" styleName="Medium Style 2 - Accent 1"><a:wholeTbl><a:tcTxStyle><a:fontRef idx="minor"><a:prstClr val="black"/></a:fontRef><a:schemeClr val="dk1"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:left><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:soli)"
    R"(dFill></a:ln></a:left><a:right><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:right><a:top><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:top><a:bottom><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:bottom><a:insideH><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val=)"
    R"("lt1"/></a:solidFill></a:ln></a:insideH><a:insideV><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:insideV></a:tcBdr><a:fill><a:solidFill><a:schemeClr val="accent1"><a:tint val="20000"/></a:schemeClr></a:solidFill></a:fill></a:tcStyle></a:wholeTbl><a:band1H><a:tcStyle><a:tcBdr/><a:fill><a:solidFill><a:schemeClr val="accent1"><a:tint val="40000"/></a:schemeC)"
    R"(lr></a:solidFill></a:fill></a:tcStyle></a:band1H><a:band2H><a:tcStyle><a:tcBdr/></a:tcStyle></a:band2H><a:band1V><a:tcStyle><a:tcBdr/><a:fill><a:solidFill><a:schemeClr val="accent1"><a:tint val="40000"/></a:schemeClr></a:solidFill></a:fill></a:tcStyle></a:band1V><a:band2V><a:tcStyle><a:tcBdr/></a:tcStyle></a:band2V><a:lastCol><a:tcTxStyle b="on"><a:fontRef idx="minor"><a:prstClr val="black"/></a:f)"
    R"(ontRef><a:schemeClr val="lt1"/></a:tcTxStyle><a:tcStyle><a:tcBdr/><a:fill><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></a:fill></a:tcStyle></a:lastCol><a:firstCol><a:tcTxStyle b="on"><a:fontRef idx="minor"><a:prstClr val="black"/></a:fontRef><a:schemeClr val="lt1"/></a:tcTxStyle><a:tcStyle><a:tcBdr/><a:fill><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></a:fill></a:tcStyle></a:)"
    R"(firstCol><a:lastRow><a:tcTxStyle b="on"><a:fontRef idx="minor"><a:prstClr val="black"/></a:fontRef><a:schemeClr val="lt1"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:top><a:ln w="38100" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:top></a:tcBdr><a:fill><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></a:fill></a:tcStyle></a:lastRow><a:firstRow><a:tcTxStyle b="on"><a:fo)"
    R"(ntRef idx="minor"><a:prstClr val="black"/></a:fontRef><a:schemeClr val="lt1"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:bottom><a:ln w="38100" cmpd="sng"><a:solidFill><a:schemeClr val="lt1"/></a:solidFill></a:ln></a:bottom></a:tcBdr><a:fill><a:solidFill><a:schemeClr val="accent1"/></a:solidFill></a:fill></a:tcStyle></a:firstRow></a:tblStyle><a:tblStyle styleId="{2D5ABB26-0587-4C30-8999-92F81FD0307C}" s)"
    R"(tyleName="No Style, No Grid"><a:wholeTbl><a:tcTxStyle><a:fontRef idx="minor"><a:scrgbClr r="0" g="0" b="0"/></a:fontRef><a:schemeClr val="tx1"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:left><a:ln><a:noFill/></a:ln></a:left><a:right><a:ln><a:noFill/></a:ln></a:right><a:top><a:ln><a:noFill/></a:ln></a:top><a:bottom><a:ln><a:noFill/></a:ln></a:bottom><a:insideH><a:ln><a:noFill/></a:ln></a:insideH><a:insi)"
    R"(deV><a:ln><a:noFill/></a:ln></a:insideV></a:tcBdr><a:fill><a:noFill/></a:fill></a:tcStyle></a:wholeTbl></a:tblStyle><a:tblStyle styleId="{5940675A-B579-460E-94D1-54222C63F5DA}" styleName="No Style, Table Grid"><a:wholeTbl><a:tcTxStyle><a:fontRef idx="minor"><a:scrgbClr r="0" g="0" b="0"/></a:fontRef><a:schemeClr val="tx1"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:left><a:ln w="12700" cmpd="sng"><a:sol)"
    R"(idFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:left><a:right><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:right><a:top><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:top><a:bottom><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:bottom><a:insideH><a:ln w="12700" cm)"
    R"(pd="sng"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:insideH><a:insideV><a:ln w="12700" cmpd="sng"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:ln></a:insideV></a:tcBdr><a:fill><a:noFill/></a:fill></a:tcStyle></a:wholeTbl></a:tblStyle></a:tblStyleLst>)";

std::optional<model::TableCellBorder> read_table_cell_border(const XmlElement& border) {
  const XmlElement* ln = xml::child_by_local_name(border, "ln");
  if (!ln) return std::nullopt;
  if (xml::child_by_local_name(*ln, "noFill")) return model::TableCellBorder::none();
  return model::TableCellBorder(content::read_outline(*ln));
}

model::TableStylePart read_table_style_part(const XmlElement& part) {
  model::TableStylePart out;
  if (const XmlElement* text = xml::child_by_local_name(part, "tcTxStyle")) {
    out.text.bold = parse_on_off(xml::attribute(*text, "b"));
    out.text.italic = parse_on_off(xml::attribute(*text, "i"));
    for (const XmlNode& n : text->children) {
      const XmlElement* e = n.element();
      if (!e) continue;
      if (auto colour = content::read_color(*e)) {
        out.text.color = std::move(colour);
        break;
      }
    }
  }
  if (const XmlElement* cell = xml::child_by_local_name(part, "tcStyle")) {
    if (const XmlElement* fill = xml::child_by_local_name(*cell, "fill")) {
      for (const XmlNode& n : fill->children) {
        const XmlElement* e = n.element();
        if (!e) continue;
        if (auto f = content::read_fill(*e)) {
          out.cell.fill = std::move(f);
          break;
        }
      }
    }
    if (const XmlElement* bdr = xml::child_by_local_name(*cell, "tcBdr")) {
      auto side = [&](std::string_view local) -> std::optional<model::TableCellBorder> {
        const XmlElement* e = xml::child_by_local_name(*bdr, local);
        return e ? read_table_cell_border(*e) : std::nullopt;
      };
      out.cell.borders.left = side("left");
      out.cell.borders.right = side("right");
      out.cell.borders.top = side("top");
      out.cell.borders.bottom = side("bottom");
      out.cell.borders.insideHorizontal = side("insideH");
      out.cell.borders.insideVertical = side("insideV");
    }
  }
  return out;
}

}  // namespace

std::optional<bool> parse_on_off(const xml::XmlName* value) {
  if (!value) return std::nullopt;
  if (*value == "1" || *value == "on" || *value == "true") return true;
  if (*value == "0" || *value == "off" || *value == "false") return false;
  return std::nullopt;
}

model::TableStyle read_table_style(const XmlElement& style) {
  model::TableStyle out;
  if (const xml::XmlName* id = xml::attribute(style, "styleId")) out.styleId = *id;
  if (const xml::XmlName* name = xml::attribute(style, "styleName")) out.styleName = *name;
  auto part = [&](std::string_view local) -> std::optional<model::TableStylePart> {
    const XmlElement* e = xml::child_by_local_name(style, local);
    if (!e) return std::nullopt;
    return read_table_style_part(*e);
  };
  out.wholeTable = part("wholeTbl");
  out.band1Row = part("band1H");
  out.band2Row = part("band2H");
  out.firstRow = part("firstRow");
  out.lastRow = part("lastRow");
  out.firstColumn = part("firstCol");
  out.lastColumn = part("lastCol");
  return out;
}

model::TableStyleList read_table_style_list(const XmlElement& root) {
  model::TableStyleList list;
  if (const xml::XmlName* def = xml::attribute(root, "def")) list.defaultStyleId = *def;
  for (const XmlNode& n : root.children) {
    const XmlElement* e = n.element();
    if (e && xml::local_name(e->name) == "tblStyle") list.styles.push_back(read_table_style(*e));
  }
  return list;
}

const model::TableStyle* builtin_table_style(std::string_view style_id) {
  // Built once per process (the static's initialisation is guarded); a failed
  // parse leaves the list empty for good.
  static const model::TableStyleList builtin = [] {
    const ParseLimits limits;
    ParseBudget budget(limits);
    auto root = xml::parse_xml_part(kBuiltinTableStyles, "builtin/tableStyles.xml", budget);
    return root ? read_table_style_list(*root) : model::TableStyleList{};
  }();
  for (const auto& style : builtin.styles)
    if (style.styleId == style_id) return &style;
  return nullptr;
}

namespace detail {

std::expected<model::TableStyleList, PackageError> read_table_style_part(Loader& ld,
                                                                         const model::Presentation& presentation) {
  std::string path(kDefaultTableStylesPath);
  const RelationshipList& rels = relationships_of(ld.rels, presentation.partPath);
  if (const model::Relationship* r = first_with_type_ending(rels, "/tableStyles"); r && r->resolvedTarget)
    path = *r->resolvedTarget;
  if (!ld.has(path)) return model::TableStyleList{};
  return read_table_style_list(VELMORA_TRY(ld.parse(path)).root());
}

}  // namespace detail

}  // namespace velmora::pptx::package

#pragma once
// Small decks whose layouts, masters or themes that no slide uses are
// malformed, break a limit, or only look as if they might (elements with the
// names the content reader counts, where it never looks): a load that leaves
// unused parts out must succeed, or fail alike, as the full load does.
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace velmora::testing {

struct NamedDeck {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline std::string repeated(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::string tree_of(const std::string& members) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" +
         members + "</p:spTree></p:cSld>";
}

inline std::string nested(const std::string& open, const std::string& close, std::size_t n) {
  return repeated(open, n) + repeated(close, n);
}

inline std::vector<NamedDeck> decks_with_unused_parts() {
  constexpr std::size_t kShapeCap = 100000;  // ParseLimits' default
  const std::string unused_layout = "ppt/slideLayouts/slideLayout2.xml";
  const auto layout = [](const std::string& body) { return pml("sldLayout", "", body); };
  const auto with_unused_layout = [&](const std::string& xml) {
    DeckFixture deck;
    deck.set(unused_layout, xml);
    return deck.build();
  };

  std::vector<NamedDeck> decks;
  decks.push_back({"an unused layout, well formed", with_unused_layout(layout(tree_of("<p:sp/><p:cxnSp/>")))});
  decks.push_back({"a malformed unused layout", with_unused_layout(layout(tree_of("<p:sp>")))});
  decks.push_back(
      {"an unused layout over the shape cap", with_unused_layout(layout(tree_of(repeated("<p:sp/>", kShapeCap + 1))))});
  decks.push_back(
      {"an unused layout whose shapes the reader never counts",
       with_unused_layout(layout(tree_of("") + "<p:extLst>" + repeated("<p:sp/>", kShapeCap + 1) + "</p:extLst>"))});
  decks.push_back({"an unused layout grouped too deep",
                   with_unused_layout(layout(tree_of(nested("<p:grpSp>", "</p:grpSp>", 51))))});
  decks.push_back({"an unused layout whose groups the reader never opens",
                   with_unused_layout(layout(tree_of("") + nested("<p:grpSp>", "</p:grpSp>", 60)))});
  {
    // Read before the used layout, the unused one takes every shape the cap
    // allows, and the used layout's one shape goes over it.
    DeckFixture deck;
    deck.set(unused_layout, layout(tree_of(repeated("<p:sp/>", kShapeCap))));
    deck.at("ppt/slideLayouts/slideLayout1.xml") = pml("sldLayout", " type=\"title\"", tree_of("<p:sp/>"));
    deck.at("ppt/slideMasters/_rels/slideMaster1.xml.rels") =
        rels_xml({{"rId3", "slideLayout", "../slideLayouts/slideLayout2.xml"},
                  {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                  {"rId2", "theme", "../theme/theme1.xml"}});
    decks.push_back({"an unused layout that takes the shapes a used one needs", deck.build()});
  }
  {
    DeckFixture deck;
    deck.at("ppt/slideMasters/_rels/slideMaster1.xml.rels") =
        rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                  {"rId3", "slideLayout", "../slideLayouts/missing.xml"},
                  {"rId2", "theme", "../theme/theme1.xml"}});
    decks.push_back({"a missing layout target", deck.build()});
  }
  {
    DeckFixture deck;
    deck.set("ppt/slideMasters/slideMaster2.xml", pml("sldMaster", "", tree_of("<p:sp><p:txBody>")));
    decks.push_back({"a malformed unused master", deck.build()});
  }
  {
    DeckFixture deck;
    deck.set("ppt/slideMasters/slideMaster2.xml", pml("sldMaster", "", tree_of(repeated("<p:sp/>", kShapeCap + 1))));
    decks.push_back({"an unused master over the shape cap", deck.build()});
  }
  {
    DeckFixture deck;
    deck.set("ppt/theme/theme2.xml", "<a:theme xmlns:a=\"" + kANs + "\"><a:themeElements></a:theme>");
    decks.push_back({"a broken unused theme", deck.build()});
  }
  {
    DeckFixture deck;
    deck.set("ppt/theme/theme2.xml", "<a:theme xmlns:a=\"" + kANs + "\" name=\"Unused\"/>");
    deck.set("ppt/theme/theme0.xml", "<a:theme xmlns:a=\"" + kANs + "\" name=\"First\"/>");
    decks.push_back({"unused themes, one listed before the used one", deck.build()});
  }
  return decks;
}

}  // namespace velmora::testing

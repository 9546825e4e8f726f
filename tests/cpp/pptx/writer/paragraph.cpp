#include "pptx/writer/paragraph.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::writer;
using velmora::testing::parse_snippet;
using velmora::testing::reparsed;
using velmora::testing::xml_text;

model::RunProperties size(double points) {
  model::RunProperties p;
  p.fontSizePt = points;
  return p;
}

model::RunProperties bold() {
  model::RunProperties p;
  p.bold = true;
  return p;
}

ParagraphPatch patch(std::vector<RunPatch> runs, std::optional<std::size_t> source = std::nullopt) {
  ParagraphPatch p;
  p.sourceIndex = source;
  p.runs = std::move(runs);
  p.changed = true;
  return p;
}

// Writes the patch over the source paragraph (none when empty) and checks
// that the result reads back as written.
std::string written(const ParagraphPatch& p, const std::string& source = "") {
  std::optional<xml::XmlElement> element;
  if (!source.empty()) element = parse_snippet(source);
  xml::XmlElement out = write_paragraphs(p, std::move(element), nullptr, "a");
  std::string text = xml_text(out);
  EXPECT_EQ(reparsed(out), text);
  return text;
}

TEST(WriteParagraphs, NewParagraphRunsBreaksAndProperties) {
  ParagraphPatch breaks = patch({{size(12), "a\nb"}, {bold(), ""}, {{}, "\n"}});
  EXPECT_EQ(written(breaks),
            "<a:p><a:r><a:rPr sz=\"1200\"/><a:t>a</a:t></a:r><a:br><a:rPr sz=\"1200\"/></a:br>"
            "<a:r><a:rPr sz=\"1200\"/><a:t>b</a:t></a:r><a:br/></a:p>");

  const struct {
    std::optional<model::Bullet> bullet;
    std::optional<std::string> alignment;
    std::uint32_t level;
    std::string expected_ppr;
  } cases[] = {
      {std::nullopt, std::nullopt, 0, ""},
      {model::BulletNone{}, std::nullopt, 0, "<a:pPr><a:buNone/></a:pPr>"},
      {model::BulletAutoNumber{"arabicPeriod", 1, false}, std::nullopt, 0,
       "<a:pPr><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>"},
      {model::BulletAutoNumber{"arabicPeriod", 1, true}, std::nullopt, 0,
       "<a:pPr><a:buAutoNum startAt=\"1\" type=\"arabicPeriod\"/></a:pPr>"},
      {model::BulletAutoNumber{"alphaLcParenR", 4, false}, std::nullopt, 0,
       "<a:pPr><a:buAutoNum startAt=\"4\" type=\"alphaLcParenR\"/></a:pPr>"},
      {model::BulletCharacter{"\xE2\x80\xA2"}, "ctr", 2,
       "<a:pPr algn=\"ctr\" lvl=\"2\"><a:buChar char=\"\xE2\x80\xA2\"/></a:pPr>"},
      {std::nullopt, std::nullopt, 1, "<a:pPr lvl=\"1\"/>"},
  };
  for (const auto& c : cases) {
    ParagraphPatch p = patch({{{}, "x"}});
    p.bullet = c.bullet;
    p.alignment = c.alignment;
    p.level = c.level;
    EXPECT_EQ(written(p), "<a:p>" + c.expected_ppr + "<a:r><a:t>x</a:t></a:r></a:p>");
  }
  EXPECT_EQ(written(patch({})), "<a:p/>");
}

TEST(WriteParagraphs, SourceParagraphPropertiesArePatchedOnlyWhenChanged) {
  const std::string source =
      "<a:p><a:pPr algn=\"r\" lvl=\"1\" marL=\"10\"><a:buClr/><a:buChar char=\"x\"/><a:defRPr/></a:pPr>"
      "<a:r><a:t>old</a:t></a:r></a:p>";
  ParagraphPatch unchanged = patch({{{}, "new"}}, 0);
  EXPECT_EQ(written(unchanged, source),
            "<a:p><a:pPr algn=\"r\" lvl=\"1\" marL=\"10\"><a:buClr/><a:buChar char=\"x\"/><a:defRPr/></a:pPr>"
            "<a:r><a:t>new</a:t></a:r></a:p>");
  ParagraphPatch changed = unchanged;
  changed.propertiesChanged = true;
  changed.alignment = "ctr";
  changed.level = 2;
  changed.bullet = model::BulletAutoNumber{"romanUcPeriod", 3, false};
  EXPECT_EQ(
      written(changed, source),
      "<a:p><a:pPr algn=\"ctr\" lvl=\"2\" marL=\"10\"><a:buClr/><a:buAutoNum startAt=\"3\" type=\"romanUcPeriod\"/>"
      "<a:defRPr/></a:pPr><a:r><a:t>new</a:t></a:r></a:p>");
  ParagraphPatch cleared = unchanged;
  cleared.propertiesChanged = true;
  EXPECT_EQ(written(cleared, source),
            "<a:p><a:pPr marL=\"10\"><a:buClr/><a:defRPr/></a:pPr><a:r><a:t>new</a:t></a:r></a:p>");
}

TEST(WriteParagraphs, OtherChildrenStayAndRunsGoBeforeTheEndProperties) {
  const std::string source =
      "<a:p>\n  <a:r><a:t>x</a:t></a:r>\n  <a:endParaRPr lang=\"en-US\"/>keep me<a:extLst/>\n</a:p>";
  EXPECT_EQ(written(patch({{{}, "x"}, {bold(), "y"}}, 0), source),
            "<a:p><a:r><a:t>x</a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>y</a:t></a:r><a:endParaRPr lang=\"en-US\"/>"
            "keep me<a:extLst/></a:p>");
}

// The rPr and "t" of a source run, with the run's language as its mark.
std::string run(const std::string& text, const std::string& lang, const std::string& extra = "") {
  return "<a:r><a:rPr lang=\"" + lang + "\" sz=\"1800\"" + (extra.empty() ? "/>" : ">" + extra + "</a:rPr>") + "<a:t>" +
         text + "</a:t></a:r>";
}

TEST(WriteParagraphs, ChangedTextIsWrittenOverTheRunItCameFrom) {
  const std::string hyperlink = "<a:hlinkClick r:id=\"rId3\"/>";
  const std::string field =
      "<a:fld id=\"{F}\" type=\"slidenum\"><a:rPr lang=\"fld\" sz=\"1800\"/><a:pPr/><a:t>7</a:t></a:fld>";
  const struct {
    std::string name, source;
    std::vector<RunPatch> runs;
    std::string expected;
  } cases[] = {
      {"a word edited inside the second of three runs",
       run("One ", "en") + run("two words", "fr", hyperlink) + run(" three", "de"),
       {{size(18), "One "}, {size(24), "two birds"}, {size(18), " three"}},
       run("One ", "en") + "<a:r><a:rPr lang=\"fr\" sz=\"2400\">" + hyperlink + "</a:rPr><a:t>two birds</a:t></a:r>" +
           run(" three", "de")},
      {"text typed in front of the only run",
       run("world", "en"),
       {{size(18), "Hello world"}},
       run("Hello world", "en")},
      {"a run deleted between two kept ones",
       run("A", "en") + run("B", "fr") + run("C", "de"),
       {{size(18), "A"}, {size(18), "C"}},
       run("A", "en") + run("C", "de")},
      {"text appended to the last run goes over it", run("ab", "en"), {{size(18), "abc"}}, run("abc", "en")},
      {"a break kept in place whatever its properties",
       run("a", "en") + "<a:br><a:rPr sz=\"900\"/></a:br>" + run("b", "de"),
       {{size(18), "a\nb"}},
       run("a", "en") + "<a:br><a:rPr sz=\"900\"/></a:br>" + run("b", "de")},
      {"an unchanged field reached by the run match stays",
       run("Slide ", "en") + field,
       {{size(18), "Slide "}, {size(18), "7"}},
       run("Slide ", "en") + field},
      {"a field whose properties changed is copied with a new rPr and text",
       run("Slide ", "en") + field,
       {{size(18), "Slide "}, {size(20), "7"}},
       run("Slide ", "en") +
           "<a:fld id=\"{F}\" type=\"slidenum\"><a:rPr lang=\"fld\" sz=\"2000\"/><a:pPr/><a:t>7</a:t></a:fld>"},
      {"text merged into one run keeps the field's part as a field",
       run("Slide ", "en") + field,
       {{size(22), "Slide 7"}},
       "<a:r><a:rPr lang=\"en\" sz=\"2200\"/><a:t>Slide </a:t></a:r>"
       "<a:fld id=\"{F}\" type=\"slidenum\"><a:rPr lang=\"fld\" sz=\"2200\"/><a:pPr/><a:t>7</a:t></a:fld>"},
      {"a field takes over the text its neighbour run held", run("7", "en") + field, {{size(18), "7"}}, field},
      {"multi-byte text is diffed by code points",
       run("caf\xC3\xA9 ", "en") + run("ol\xC3\xA9", "fr"),
       {{size(18), "caf\xC3\xA8 ol\xC3\xA9"}},
       run("caf\xC3\xA8 ", "en") + run("ol\xC3\xA9", "fr")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(patch(c.runs, 0), "<a:p>" + c.source + "</a:p>"), "<a:p>" + c.expected + "</a:p>") << c.name;
  }
}

// A run in a scheme colour stays when the patch gives the colour it resolves
// to under the slide's theme, which the writer looks up for that comparison.
TEST(WriteParagraphs, RunColoursAreComparedUnderTheSlideTheme) {
  model::PptxPackage package;
  package.themes.emplace_back().theme.colorScheme.accent1 = "123456";
  const std::string scheme = run("ab", "en", "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>");
  model::RunProperties properties = size(18);
  properties.color = model::ColorValue{.rgb = "123456"};
  const ParagraphPatch same_colour = patch({{properties, "ab"}}, 0);

  const ColorContext slide(package, "ppt/slides/slide1.xml");
  const xml::XmlElement kept = write_paragraphs(same_colour, parse_snippet("<a:p>" + scheme + "</a:p>"), slide, "a");
  EXPECT_EQ(xml_text(kept), "<a:p>" + scheme + "</a:p>");
  // Without a theme the built-in scheme gives accent1 another value.
  EXPECT_EQ(written(same_colour, "<a:p>" + scheme + "</a:p>"),
            "<a:p>" + run("ab", "en", "<a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill>") + "</a:p>");
}

TEST(WriteParagraphs, ALongReplacementGoesToTheRunWhereItBegan) {
  const std::string old_first = "ab" + std::string(600, 'x');
  const std::string old_second(600, 'y');
  const std::string replacement = "ab" + std::string(1050, 'z');
  EXPECT_EQ(
      written(patch({{size(18), replacement}}, 0), "<a:p>" + run(old_first, "en") + run(old_second, "fr") + "</a:p>"),
      "<a:p>" + run(replacement, "en") + "</a:p>");
}

}  // namespace

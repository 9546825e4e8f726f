// Paragraph and run properties, text bodies, list styles and the paragraph
// and run limits.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;
using velmora::testing::parse_snippet;

model::ParagraphProperties ppr(const std::string& attrs, const std::string& inner = "") {
  return read_paragraph_properties(parse_snippet("<a:pPr " + attrs + ">" + inner + "</a:pPr>"));
}

model::RunProperties rpr(const std::string& attrs, const std::string& inner = "") {
  auto e = parse_snippet("<a:rPr " + attrs + ">" + inner + "</a:rPr>");
  return read_run_properties(&e);
}

TEST(ContentParagraphProperties, Bullets) {
  EXPECT_EQ(ppr("", R"(<a:buChar char="x"/><a:buNone/>)").bullet, model::Bullet(model::BulletNone{}));
  EXPECT_FALSE(ppr("", R"(<a:buChar/><a:buAutoNum type="romanLcPeriod"/>)").bullet);
  EXPECT_EQ(ppr("", R"(<a:buChar char="&#8226;"/>)").bullet, model::Bullet(model::BulletCharacter{"\xE2\x80\xA2"}));
  const std::pair<const char*, model::BulletAutoNumber> numbers[] = {
      {"<a:buAutoNum/>", {"arabicPeriod", 1, false}},
      {R"(<a:buAutoNum type="alphaUcParenR" startAt="3"/>)", {"alphaUcParenR", 3, true}},
      {R"(<a:buAutoNum startAt="x"/>)", {"arabicPeriod", 1, true}},
  };
  for (const auto& [xml, expected] : numbers) EXPECT_EQ(ppr("", xml).bullet, model::Bullet(expected)) << xml;
}

TEST(ContentParagraphProperties, LevelsMarginsAndTabs) {
  EXPECT_EQ(ppr(R"(lvl="-1")").level, 0u);
  EXPECT_EQ(ppr(R"(lvl="x")").level, 0u);
  EXPECT_EQ(ppr(R"(lvl="12")").level, 12u);
  auto p = ppr(R"(algn="ctr" marL="-342900" indent="x" defTabSz="914400" rtl="on")");
  EXPECT_EQ(p.alignment, "ctr");
  EXPECT_EQ(p.marginLeft, -342900);
  EXPECT_FALSE(p.indent);
  EXPECT_EQ(p.defaultTabSize, 914400);
  EXPECT_FALSE(p.rtl);
  EXPECT_FALSE(ppr(R"(defTabSz="0")").defaultTabSize);
  EXPECT_FALSE(ppr(R"(defTabSz="-5")").defaultTabSize);
  EXPECT_EQ(ppr(R"(rtl="1")").rtl, true);
  EXPECT_EQ(ppr(R"(rtl="false")").rtl, false);

  auto tabs = ppr("", R"(<a:tabLst><a:tab pos="2000"/><a:tab pos="1000" algn="l"/><a:tab pos="1000"/>)"
                      R"(<a:tab pos="500" algn="ctr"/><a:tab pos="-1"/></a:tabLst>)");
  EXPECT_EQ(tabs.tabStops, (std::vector<std::int64_t>{1000, 2000}));
  EXPECT_EQ(ppr("", R"(<a:tabLst><a:tab pos="7" algn="r"/></a:tabLst>)").tabStops, std::vector<std::int64_t>{});
  EXPECT_FALSE(ppr("").tabStops);
  std::string seventy;
  for (int i = 70; i > 0; --i) seventy += "<a:tab pos=\"" + std::to_string(i * 100) + "\"/>";
  const auto many = ppr("", "<a:tabLst>" + seventy + "</a:tabLst>");
  ASSERT_TRUE(many.tabStops);
  ASSERT_EQ(many.tabStops->size(), 64u);
  EXPECT_EQ(many.tabStops->front(), 100);
  EXPECT_EQ(many.tabStops->back(), 6400);
}

TEST(ContentParagraphProperties, SpacingAndBulletSizes) {
  using S = std::optional<model::LineSpacing>;
  const std::pair<const char*, S> spacing[] = {
      {R"(<a:spcPct val="150000"/>)", model::LineSpacingPercent{1.5}},
      {R"(<a:spcPct val="150%"/>)", model::LineSpacingPercent{1.5}},
      {R"(<a:spcPct val="13200001"/>)", std::nullopt},
      {R"(<a:spcPct val="-1"/>)", std::nullopt},
      {R"(<a:spcPts val="1200"/>)", model::LineSpacingPoints{12.0}},
      {R"(<a:spcPts val="158401"/>)", std::nullopt},
      {R"(<a:spcPct val="x"/><a:spcPts val="1200"/>)", std::nullopt},
  };
  for (const auto& [xml, expected] : spacing)
    EXPECT_EQ(ppr("", std::string("<a:lnSpc>") + xml + "</a:lnSpc>").lineSpacing, expected) << xml;
  EXPECT_EQ(ppr("", R"(<a:spcBef><a:spcPts val="600"/></a:spcBef>)").spaceBefore, S(model::LineSpacingPoints{6.0}));

  using B = std::optional<model::BulletSize>;
  const std::pair<const char*, B> sizes[] = {
      {R"(<a:buSzPct val="150000"/>)", model::BulletSizePercent{1.5}},
      {R"(<a:buSzPct val="50000"/>)", model::BulletSizePercent{0.5}},
      {R"(<a:buSzPct val="24999"/>)", std::nullopt},
      {R"(<a:buSzPct val="400001"/>)", std::nullopt},
      {R"(<a:buSzPct/><a:buSzPts val="1000"/>)", std::nullopt},
      {R"(<a:buSzPts val="99"/>)", std::nullopt},
      {R"(<a:buSzPts val="1000"/>)", model::BulletSizePoints{10.0}},
      {R"(<a:buSzTx/><a:buSzPts val="1000"/>)", model::BulletSizeFollowText{}},
  };
  for (const auto& [xml, expected] : sizes) EXPECT_EQ(ppr("", xml).bulletSize, expected) << xml;
}

TEST(ContentParagraphProperties, BulletFontColourAndDefaultRun) {
  auto p = ppr("", R"(<a:buFont typeface="Wingdings"/><a:buClr><a:schemeClr val="accent2"/></a:buClr>)"
                   R"(<a:defRPr sz="2400"/>)");
  EXPECT_EQ(p.bulletFont, model::BulletFont(model::BulletFontTypeface{"Wingdings"}));
  EXPECT_EQ(std::get<model::BulletColorValue>(*p.bulletColor).value.themeColor, "accent2");
  EXPECT_EQ(p.defaultRun->fontSizePt, 24.0);
  auto follow = ppr("", R"(<a:buFont typeface="X"/><a:buFontTx/><a:buClr><a:srgbClr val="1"/></a:buClr><a:buClrTx/>)");
  EXPECT_EQ(follow.bulletFont, model::BulletFont(model::BulletFontFollowText{}));
  EXPECT_EQ(follow.bulletColor, model::BulletColor(model::BulletColorFollowText{}));
  EXPECT_FALSE(ppr("", "<a:buFont/><a:buClr/>").bulletFont);
  EXPECT_FALSE(ppr("", "<a:buClr><a:scrgbClr/></a:buClr>").bulletColor);
  EXPECT_EQ(read_paragraph_properties_opt(nullptr), model::ParagraphProperties{});
}

// Of children sharing a local name, whatever their prefix, only the first is
// read; a name that merely begins like a known one is not that one.
TEST(ContentParagraphProperties, FirstChildOfEachNameIsRead) {
  const auto p = ppr("", R"(<a:lnSpc><a:spcPts val="100"/></a:lnSpc><x:lnSpc><a:spcPts val="200"/></x:lnSpc>)"
                         R"(<a:buCharX char="z"/><x:buChar char="a"/><a:buChar char="b"/>)"
                         R"(<a:buClr><a:srgbClr val="1"/></a:buClr><a:buClr><a:srgbClr val="2"/></a:buClr>)"
                         R"(<a:buSzPts val="1000"/><a:buSzPts val="2000"/><a:tabLst><a:tab pos="5"/></a:tabLst>)"
                         R"(<a:tabLst><a:tab pos="6"/></a:tabLst><a:defRPr sz="100"/><a:defRPr sz="200"/>)");
  EXPECT_EQ(p.lineSpacing, std::optional<model::LineSpacing>(model::LineSpacingPoints{1.0}));
  EXPECT_EQ(p.bullet, model::Bullet(model::BulletCharacter{"a"}));
  EXPECT_EQ(std::get<model::BulletColorValue>(*p.bulletColor).value.rgb, "1");
  EXPECT_EQ(p.bulletSize, std::optional<model::BulletSize>(model::BulletSizePoints{10.0}));
  EXPECT_EQ(p.tabStops, std::vector<std::int64_t>{5});
  EXPECT_EQ(p.defaultRun->fontSizePt, 1.0);

  const auto r = rpr("", R"(<a:latin typeface="A"/><x:latin typeface="B"/><a:solidFill/>)"
                         R"(<a:solidFill><a:srgbClr val="2"/></a:solidFill>)"
                         R"(<a:hlinkClick r:id="rId1"/><a:hlinkClick r:id="rId2"/>)");
  EXPECT_EQ(r.fontFamily, "A");
  EXPECT_FALSE(r.color);
  EXPECT_EQ(r.hyperlinkRelationshipId, "rId1");
}

// Attributes are read by their whole name, in a short list and in a long
// one, whatever names that differ only by a prefix or a letter are beside.
TEST(ContentParagraphProperties, AttributesAreReadByTheirWholeName) {
  const std::string look_alikes = R"(x:algn="r" algnX="r" x:lvl="3" x:b="1" bb="1" x:sz="900" szz="900" )";
  for (const std::string& beside : {std::string(), look_alikes}) {
    const auto p = ppr(beside + R"(algn="just" lvl="2" marL="10" marR="20" indent="-5" defTabSz="30" rtl="1")");
    EXPECT_EQ(p.alignment, "just") << beside;
    EXPECT_EQ(p.level, 2u) << beside;
    EXPECT_EQ(p.marginLeft, 10) << beside;
    EXPECT_EQ(p.marginRight, 20) << beside;
    EXPECT_EQ(p.indent, -5) << beside;
    EXPECT_EQ(p.defaultTabSize, 30) << beside;
    EXPECT_EQ(p.rtl, true) << beside;

    const auto r = rpr(beside + R"(i="1" u="sng" sz="1200" spc="100" cap="all" lang="fr" baseline="-25000")");
    EXPECT_FALSE(r.bold) << beside;
    EXPECT_EQ(r.italic, true) << beside;
    EXPECT_EQ(r.underline, "sng") << beside;
    EXPECT_EQ(r.fontSizePt, 12.0) << beside;
    EXPECT_EQ(r.spacingPt, 1.0) << beside;
    EXPECT_EQ(r.caps, model::TextCaps::all) << beside;
    EXPECT_EQ(r.language, "fr") << beside;
    EXPECT_EQ(r.baselinePct, -25.0) << beside;
  }
}

TEST(ContentRunProperties, Members) {
  auto r = rpr(R"(sz="1050" spc="-400001" baseline="-25000" b="on" i="yes" u="sng" cap="all" lang="en-US")",
               R"(<a:latin typeface="Calibri"/><a:ea typeface="MS Gothic"/>)"
               R"(<a:hlinkClick xmlns:x="urn:x" x:id="rId7"/><a:effectLst/>)");
  EXPECT_EQ(r.fontSizePt, 10.5);
  EXPECT_FALSE(r.spacingPt);
  EXPECT_EQ(r.baselinePct, -25.0);
  EXPECT_EQ(r.bold, true);
  EXPECT_EQ(r.italic, false);
  EXPECT_EQ(r.underline, "sng");
  EXPECT_EQ(r.caps, model::TextCaps::all);
  EXPECT_EQ(r.language, "en-US");
  EXPECT_EQ(r.fontFamily, "Calibri");
  EXPECT_EQ(r.hyperlinkRelationshipId, "rId7");
  ASSERT_TRUE(r.effects);
  EXPECT_FALSE(r.effects->outerShadow);

  EXPECT_EQ(rpr(R"(spc="-400000")").spacingPt, -4000.0);
  EXPECT_FALSE(rpr(R"(cap="SMALL")").caps);
  EXPECT_FALSE(rpr("").bold);
  EXPECT_EQ(rpr(R"(baseline="30000")").baselinePct, 30.0);
  auto gradient = rpr("", R"(<a:gradFill><a:gsLst><a:gs pos="90000"><a:srgbClr val="B"/></a:gs>)"
                          R"(<a:gs pos="10000"><a:srgbClr val="A"/></a:gs></a:gsLst></a:gradFill>)");
  EXPECT_EQ(gradient.color->rgb, "A");
  EXPECT_EQ(read_run_properties(nullptr), model::RunProperties{});
}

struct Budgeted {
  ParseLimits limits;
  ParseBudget budget{limits};
};

Read<model::TextBody> text_body_of(const std::string& inner, ParseBudget& budget) {
  static std::vector<velmora::pptx::xml::XmlElement> keep;
  keep.push_back(parse_snippet("<p:txBody>" + inner + "</p:txBody>"));
  return read_text_body(keep.back().children, "ppt/slides/slide1.xml", budget);
}

TEST(ContentTextBody, RunsBreaksAndFields) {
  Budgeted b;
  auto tb = text_body_of(R"(<a:bodyPr/><a:lstStyle/><a:p><a:pPr algn="r"/><a:r><a:rPr b="1"/><a:t>Hello</a:t></a:r>)"
                         R"(<a:br><a:rPr sz="900"/></a:br><a:fld id="{F1}" type="slidenum"><a:t>4</a:t></a:fld>)"
                         R"(<a:r/><a:endParaRPr lang="de"/></a:p><a:p/>)",
                         b.budget);
  ASSERT_TRUE(tb);
  ASSERT_EQ(tb->paragraphs.size(), 2u);
  const auto& runs = tb->paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "Hello");
  EXPECT_EQ(runs[0].properties.bold, true);
  EXPECT_EQ(runs[1].text, "\n");
  EXPECT_TRUE(runs[1].lineBreak);
  EXPECT_EQ(runs[1].properties.fontSizePt, 9.0);
  EXPECT_EQ(runs[2].fieldId, "{F1}");
  EXPECT_EQ(runs[2].fieldType, "slidenum");
  EXPECT_EQ(runs[2].text, "4");
  EXPECT_EQ(runs[3].text, "");
  EXPECT_EQ(tb->paragraphs[0].properties.alignment, "r");
  EXPECT_EQ(tb->paragraphs[0].endProperties->language, "de");
  EXPECT_EQ(tb->paragraphs[1].properties, model::ParagraphProperties{});
  EXPECT_FALSE(tb->paragraphs[1].endProperties);
  EXPECT_EQ(b.budget.paragraphs, 2u);
  EXPECT_EQ(b.budget.runs, 4u);
  EXPECT_TRUE(tb->listStyle.empty());

  // Text split over several nodes (CDATA keeps a separate node) is joined.
  auto split = text_body_of("<a:p><a:r><a:t>a<![CDATA[b]]>c</a:t></a:r></a:p>", b.budget);
  EXPECT_EQ(split->paragraphs[0].runs[0].text, "abc");
}

// Of the children a body, paragraph, run or run properties share a local
// name with, whatever their prefix, only the first is read, wherever the
// others stand among the paragraphs and runs.
TEST(ContentTextBody, FirstChildOfEachNameIsRead) {
  Budgeted b;
  auto tb =
      text_body_of(R"(<a:bodyPr anchor="t"/><a:p><x:pPr algn="l"/><a:r><x:rPr lang="de"><a:effectLst/>)"
                   R"(<a:effectLst><a:outerShdw/></a:effectLst></x:rPr><a:rPr lang="fr"/><a:t>a</a:t><x:t>b</x:t>)"
                   R"(</a:r><a:pPr algn="r"/><a:endParaRPr lang="it"/><x:endParaRPr lang="es"/></a:p>)"
                   R"(<x:bodyPr anchor="b"/><x:lstStyle><a:lvl1pPr algn="ctr"/></x:lstStyle>)"
                   R"(<a:lstStyle><a:lvl1pPr algn="dist"/></a:lstStyle>)",
                   b.budget);
  ASSERT_TRUE(tb);
  EXPECT_EQ(tb->anchor, "t");
  ASSERT_EQ(tb->listStyle.size(), 9u);
  EXPECT_EQ(tb->listStyle[0].alignment, "ctr");
  ASSERT_EQ(tb->paragraphs.size(), 1u);
  const model::TextParagraph& p = tb->paragraphs[0];
  EXPECT_EQ(p.properties.alignment, "l");
  EXPECT_EQ(p.endProperties->language, "it");
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].text, "a");
  EXPECT_EQ(p.runs[0].properties.language, "de");
  ASSERT_TRUE(p.runs[0].properties.effects);
  EXPECT_FALSE(p.runs[0].properties.effects->outerShadow);
}

TEST(ContentTextBody, BodyProperties) {
  Budgeted b;
  auto tb = text_body_of(
      R"(<a:bodyPr anchor="ctr" vert="vert270" compatLnSpc="TRUE" spcFirstLastPara="1" wrap="square")"
      R"( vertOverflow="hidden" horzOverflow="clip" lIns="91440" tIns="x" rIns="-1" bIns="2000000000000000">)"
      R"(<a:noAutofit/><a:normAutofit fontScale="62500"/></a:bodyPr>)",
      b.budget);
  EXPECT_EQ(tb->anchor, "ctr");
  EXPECT_EQ(tb->vertical, "vert270");
  EXPECT_EQ(tb->compatLineSpacing, false);
  EXPECT_EQ(tb->spaceFirstLastPara, true);
  EXPECT_EQ(tb->autofit, model::TextAutofit(model::TextAutofitNone{}));
  EXPECT_EQ(tb->wrap, true);
  EXPECT_FALSE(tb->verticalOverflow);
  EXPECT_EQ(tb->horizontalOverflow, model::TextOverflow::clip);
  EXPECT_EQ(tb->insetLeft, 91440);
  EXPECT_FALSE(tb->insetTop);
  EXPECT_EQ(tb->insetRight, -1);
  EXPECT_FALSE(tb->insetBottom);
  EXPECT_TRUE(tb->paragraphs.empty());

  const std::pair<const char*, model::TextAutofitNormal> fits[] = {
      {R"(fontScale="62500" lnSpcReduction="20000")", {0.625, 0.2}},
      {R"(fontScale="100001")", {std::nullopt, std::nullopt}},
      {R"(fontScale="-1" lnSpcReduction="-0")", {std::nullopt, 0.0}},
  };
  for (const auto& [attrs, expected] : fits) {
    auto fit = text_body_of(std::string("<a:bodyPr wrap=\"none\"><a:normAutofit ") + attrs + "/></a:bodyPr>", b.budget);
    EXPECT_EQ(fit->autofit, model::TextAutofit(expected)) << attrs;
    EXPECT_EQ(fit->wrap, false);
  }
  EXPECT_EQ(text_body_of("<a:bodyPr><a:spAutoFit/></a:bodyPr>", b.budget)->autofit,
            model::TextAutofit(model::TextAutofitShape{}));
  EXPECT_EQ(*text_body_of("", b.budget), model::TextBody{});
}

TEST(ContentTextBody, ListStyles) {
  Budgeted b;
  auto only_default = text_body_of(R"(<a:lstStyle><a:defPPr algn="l"/></a:lstStyle>)", b.budget);
  EXPECT_TRUE(only_default->listStyle.empty());
  EXPECT_EQ(only_default->defaultListStyle->alignment, "l");

  auto levels = parse_snippet(R"(<a:lstStyle><a:lvl2pPr algn="ctr"/><a:lvl10pPr algn="r"/><a:lvl0pPr algn="r"/>)"
                              R"(<a:lvl3pPr algn="just" marL="5"><a:buNone/></a:lvl3pPr><a:lvl03pPr algn="dist"/>)"
                              R"(</a:lstStyle>)");
  auto list = read_list_style_levels(&levels);
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[1].alignment, "ctr");
  // A level met again replaces the first one whole.
  model::ParagraphProperties dist;
  dist.alignment = "dist";
  EXPECT_EQ(list[2], dist);
  for (std::size_t i : {0u, 3u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(list[i], model::ParagraphProperties{}) << i;
  auto none = parse_snippet(R"(<p:titleStyle><a:lvlpPr/><a:lvl1PPr/></p:titleStyle>)");
  EXPECT_TRUE(read_list_style_levels(&none).empty());
  EXPECT_TRUE(read_list_style_levels(nullptr).empty());
}

TEST(ContentTextBody, ParagraphAndRunLimits) {
  const std::string two = "<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p/>";
  {
    Budgeted b;
    b.limits.max_paragraphs = 2;
    EXPECT_TRUE(text_body_of(two, b.budget));
    auto third = text_body_of("<a:p/>", b.budget);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().display(), "PPTX resource limit paragraphs exceeded in ppt/slides/slide1.xml");
  }
  {
    Budgeted b;
    b.limits.max_runs = 2;
    auto three = text_body_of("<a:p><a:r/><a:br/><a:fld/></a:p>", b.budget);
    ASSERT_FALSE(three);
    EXPECT_EQ(three.error().limit(), "runs");
    EXPECT_EQ(b.budget.runs, 3u);
  }
  {
    Budgeted b;
    b.budget.paragraphs = UINT64_MAX;
    b.limits.max_paragraphs = UINT64_MAX;
    EXPECT_EQ(text_body_of("<a:p/>", b.budget).error().limit(), "paragraphs");
  }
}

}  // namespace

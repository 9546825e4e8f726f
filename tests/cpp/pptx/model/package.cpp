// The whole package as stored "packageJson".
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "pptx/model/package_json.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;

namespace {

model::PptxPackage minimal_package() {
  model::PptxPackage package;
  package.presentation.partPath = "ppt/presentation.xml";
  package.presentation.widthEmu = 12192000;
  package.presentation.heightEmu = 6858000;
  return package;
}

model::PptxPackage full_package() {
  model::PptxPackage package = minimal_package();
  package.presentation.slides = {{256, "rId2", "ppt/slides/slide1.xml"}};
  package.presentation.masterPartPaths = {"ppt/slideMasters/slideMaster1.xml"};
  model::Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  slide.layoutPartPath = "ppt/slideLayouts/slideLayout1.xml";
  model::Shape shape;
  shape.common.name = "Title";
  shape.text = model::TextBody{};
  model::GraphicFrame frame;
  frame.data = model::Table{};
  slide.shapes = {shape, model::GroupShape(model::ShapeCommon{}, {model::Picture{}, frame})};
  package.slides.push_back(slide);
  model::SlideLayout layout;
  layout.partPath = "ppt/slideLayouts/slideLayout1.xml";
  layout.masterPartPath = "ppt/slideMasters/slideMaster1.xml";
  package.layouts.push_back(layout);
  model::SlideMaster master;
  master.partPath = "ppt/slideMasters/slideMaster1.xml";
  master.themePartPath = "ppt/theme/theme1.xml";
  master.colorMap.set("bg1", "lt1");
  package.masters.push_back(master);
  model::ThemePart theme;
  theme.partPath = "ppt/theme/theme1.xml";
  package.themes.push_back(theme);
  model::ChartSpace chart;
  chart.chartType = "column";
  chart.plotGroups.push_back({.chartType = "column", .axisIds = {"1", "2"}});
  chart.series.push_back({.categories = {"A", "B"}, .values = {1, 2.5}, .color = "#4472C4"});
  chart.plotGroups[0].series = chart.series;
  package.charts.push_back({"ppt/charts/chart1.xml", "ppt/theme/theme1.xml", chart});
  package.diagramDrawings.push_back({"ppt/diagrams/drawing1.xml", {model::Shape{}}});
  package.media.push_back({"ppt/media/image1.png", "image/png", {0, 1, 2, 253, 254, 255, 7}});
  package.tableStyles.defaultStyleId = "{5C22544A}";
  package.commentAuthors.push_back({"0", "Ann", "A", 1, 0, {}, {}});
  package.comments.push_back(
      {"0:1", "0", "ppt/slides/slide1.xml", "Hi", {}, 0, 0, {}, {}, model::CommentFlavor::legacy});
  package.commentFlavor = model::CommentFlavor::legacy;
  package.relationships[""] = {{"rId1", "t/officeDocument", "ppt/presentation.xml", model::TargetMode::internal,
                                std::string("ppt/presentation.xml")}};
  package.relationships["ppt/slides/slide1.xml"] = {
      {"rId9", "t/hyperlink", "https://example.com/", model::TargetMode::external, {}}};
  package.shapeElements = model::ShapeElements::withConnectors;
  return package;
}

std::string write_package(const model::PptxPackage& package) {
  std::string out;
  out.reserve(128);
  model::write_package_json(package, out);
  return out;
}

std::string read_error(const std::string& text) {
  auto result = model::parse_package_json(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

}  // namespace

TEST(ModelPackage, MinimalPackageMembers) {
  const std::string text = write_package(minimal_package());
  EXPECT_EQ(text, R"({"presentation":{"partPath":"ppt/presentation.xml","widthEmu":12192000,"heightEmu":6858000,)"
                  R"("slides":[],"masterPartPaths":[]},"slides":[],"layouts":[],"masters":[],"themes":[],"charts":[],)"
                  R"("media":[],"relationships":{}})");
  auto back = model::parse_package_json(text + "\n");
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, minimal_package());
  EXPECT_EQ(back->shapeElements, model::ShapeElements::withoutConnectors);
}

TEST(ModelPackage, FullPackageRoundTripsByteForByte) {
  const model::PptxPackage package = full_package();
  const std::string text = write_package(package);
  const std::string flag = R"(,"shapeElements":"withConnectors"})";
  EXPECT_EQ(text.substr(text.size() - flag.size()), flag);
  EXPECT_NE(text.find(R"(,"tableStyles":{"defaultStyleId":"{5C22544A}"},"commentAuthors":)"), std::string::npos);
  EXPECT_NE(text.find(R"("commentFlavor":"legacy","relationships":{"":[)"), std::string::npos);

  auto back = model::parse_package_json(text);
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, package);
  EXPECT_EQ(write_package(*back), text);

  json::Budget budget{static_cast<std::int64_t>(text.size())};
  ASSERT_TRUE(model::measure_package_json(package, budget).has_value());
  EXPECT_EQ(budget.remaining, 0);
  EXPECT_EQ(model::package_json_length(package), text.size());

  // Without the flag's member the package reads as "withoutConnectors".
  const std::string without = text.substr(0, text.size() - flag.size()) + "}";
  auto plain = model::parse_package_json(without);
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  EXPECT_EQ(plain->shapeElements, model::ShapeElements::withoutConnectors);
}

TEST(ModelPackage, ReadingErrorsBecomeInvalidDeckState) {
  std::string text = write_package(minimal_package());
  const std::string no_relationships = text.substr(0, text.find(R"(,"relationships")")) + "}";
  auto missing = model::parse_package_json(no_relationships);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(
      model::invalid_deck_state_message(missing.error()),
      "invalid deck state: missing field `relationships` at line 1 column " + std::to_string(no_relationships.size()));

  EXPECT_EQ(read_error(R"({"slides":[],"layouts":[],"masters":[],"themes":[],"relationships":{}})"),
            "missing field `presentation`");
  EXPECT_EQ(read_error(R"([{"partPath":"p","widthEmu":1,"heightEmu":1,"slides":[],"masterPartPaths":[]},[],[],[],[]])"),
            "invalid length 7, expected struct PptxPackage with 14 elements");
  EXPECT_EQ(read_error(text + "{}"), "trailing characters");
  EXPECT_EQ(read_error("7"), "invalid type: integer `7`, expected struct PptxPackage");

  const std::string close = R"(,"relationships":{}})";
  const std::string head = text.substr(0, text.size() - close.size());
  auto null_flavor = model::parse_package_json(head + R"(,"commentFlavor":null)" + close);
  ASSERT_TRUE(null_flavor.has_value()) << null_flavor.error().display();
  EXPECT_FALSE(null_flavor->commentFlavor.has_value());
  EXPECT_EQ(read_error(head + R"(,"commentFlavor":"Modern")" + close),
            "unknown variant `Modern`, expected `legacy` or `modern`");
  EXPECT_EQ(read_error(head + R"(,"commentAuthors":null)" + close), "invalid type: null, expected a sequence");
}

TEST(ModelPackage, SlidesPairWithTheirReferences) {
  model::PptxPackage package = full_package();
  package.presentation.slides.push_back({257, "rId3", "ppt/slides/slide2.xml"});
  const std::string text = write_package(package);
  EXPECT_EQ(read_error(text), "invalid length 1, expected 2 slides, one per slide reference");
  EXPECT_FALSE(model::check_slide_pairing(package).has_value());
  EXPECT_TRUE(model::check_slide_pairing(full_package()).has_value());
}

TEST(ModelPackage, PartPathsMustStayInsideThePackage) {
  const std::vector<std::function<void(model::PptxPackage&)>> hostile = {
      [](model::PptxPackage& p) { p.media[0].partPath = "../../etc/passwd"; },
      [](model::PptxPackage& p) { p.slides[0].partPath = p.presentation.slides[0].partPath = "/abs/slide.xml"; },
      [](model::PptxPackage& p) { p.masters[0].themePartPath = "ppt\\theme\\theme1.xml"; },
      [](model::PptxPackage& p) { p.relationships["C:/x.xml"] = {}; },
      [](model::PptxPackage& p) { p.relationships[""][0].resolvedTarget = "ppt//presentation.xml"; },
      [](model::PptxPackage& p) { p.layouts[0].masterPartPath = "ppt/../../x.xml"; },
  };
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    model::PptxPackage package = full_package();
    hostile[i](package);
    const std::string message = read_error(write_package(package));
    EXPECT_EQ(message.rfind("invalid value: string \"", 0), 0u) << i << ": " << message;
    EXPECT_NE(message.find("\", expected a package part name"), std::string::npos) << i << ": " << message;
  }
}

TEST(ModelPackage, NonFiniteValuesAreFoundBeforeWriting) {
  model::PptxPackage package = full_package();
  std::get<model::Shape>(package.slides[0].shapes[0]).common.transform.rotationDeg =
      std::numeric_limits<double>::quiet_NaN();
  const std::string text = write_package(package);
  EXPECT_NE(text.find(R"("rotationDeg":null)"), std::string::npos);
  EXPECT_EQ(read_error(text), "invalid type: null, expected f64");
  auto checked = model::check_package_values(package);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message, "slides[0].shapes[0].transform.rotationDeg must be a finite number");
  EXPECT_TRUE(model::check_package_values(full_package()).has_value());
}

// numbers_read_back answers whether the text reads back as an equal
// package; each case is checked against a real write and read.
TEST(ModelPackage, NumbersReadBackOnlyWhereNullReadsAsTheSameNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(model::PptxPackage&)> change;
    bool reads_back;
  };
  const std::vector<Case> cases = {
      {"finite", [](model::PptxPackage&) {}, true},
      {"NaN value", [&](model::PptxPackage& p) { p.charts[0].chart.series[0].values[1] = nan; }, true},
      {"NaN x value and bubble size",
       [&](model::PptxPackage& p) {
         auto& series = p.charts[0].chart.plotGroups[0].series[0];
         series.xValues = std::vector<double>{nan, 1};
         series.bubbleSizes = std::vector<double>{2, -nan};
       },
       true},
      {"infinite value", [&](model::PptxPackage& p) { p.charts[0].chart.series[0].values[0] = -inf; }, false},
      {"infinite x value",
       [&](model::PptxPackage& p) { p.charts[0].chart.series[0].xValues = std::vector<double>{inf}; }, false},
      {"NaN series index", [&](model::PptxPackage& p) { p.charts[0].chart.series[0].index = nan; }, false},
      {"NaN plot layout",
       [&](model::PptxPackage& p) { p.charts[0].chart.plotLayout = model::ChartManualLayout{0, nan, 1, 1}; }, false},
      {"NaN value and rotation",
       [&](model::PptxPackage& p) {
         p.charts[0].chart.series[0].values[1] = nan;
         std::get<model::Shape>(p.slides[0].shapes[0]).common.transform.rotationDeg = nan;
       },
       false},
  };
  for (const Case& c : cases) {
    model::PptxPackage package = full_package();
    c.change(package);
    EXPECT_EQ(model::numbers_read_back(package), c.reads_back) << c.name;
    auto back = model::parse_package_json(write_package(package));
    EXPECT_EQ(back.has_value() && *back == package, c.reads_back) << c.name;
  }
}

TEST(ModelPackage, NestingLimitAppliesToTheWholeText) {
  model::PptxPackage package = full_package();
  model::GroupShape* tip = &std::get<model::GroupShape>(package.slides[0].shapes[1]);
  for (int i = 0; i < 64; ++i) {
    tip->children.push_back(model::GroupShape{});
    tip = &std::get<model::GroupShape>(tip->children.back());
  }
  EXPECT_EQ(read_error(write_package(package)), "recursion limit exceeded");
}

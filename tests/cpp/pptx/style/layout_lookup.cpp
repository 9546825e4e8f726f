#include "pptx/style/layout_lookup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::pptx::style {
namespace {

model::Slide slide(std::string path, std::optional<std::string> layout) {
  model::Slide s;
  s.partPath = std::move(path);
  s.layoutPartPath = std::move(layout);
  return s;
}

model::SlideLayout layout(std::string path, std::optional<std::string> master) {
  model::SlideLayout l;
  l.partPath = std::move(path);
  l.masterPartPath = std::move(master);
  return l;
}

model::SlideMaster master(std::string path, std::vector<std::string> layouts) {
  model::SlideMaster m;
  m.partPath = std::move(path);
  m.layoutPartPaths = std::move(layouts);
  return m;
}

// The part paths found, "-" for none.
std::string found(const LayoutAndMaster& f) {
  return (f.slide ? f.slide->partPath : "-") + " " + (f.layout ? f.layout->partPath : "-") + " " +
         (f.master ? f.master->partPath : "-");
}

TEST(LayoutLookup, FallbacksOfEachLink) {
  model::PptxPackage pkg;
  pkg.slides = {slide("s0", "l1"), slide("s1", std::nullopt), slide("s2", "gone")};
  pkg.layouts = {layout("l0", "m0"), layout("l1", std::nullopt), layout("l2", "gone"), layout("l3", std::nullopt)};
  pkg.masters = {master("m0", {"l0"}), master("m1", {"l1", "l2"})};

  struct Case {
    std::optional<std::string_view> slide, layout;
    const char* found;
  };
  const Case cases[] = {
      // A layout without a master path: the master that lists it.
      {"s0", std::nullopt, "s0 l1 m1"},
      // A given layout path wins over the slide's; a master neither named nor
      // listing the layout: the first master.
      {"s0", "l3", "s0 l3 m0"},
      {"s1", std::nullopt, "s1 l0 m0"},
      {"s2", std::nullopt, "s2 l0 m0"},
      {"none", std::nullopt, "- l0 m0"},
      // A master path that names no master: the master that lists the layout.
      {std::nullopt, "l2", "- l2 m1"},
      {std::nullopt, std::nullopt, "- l0 m0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(found(resolve_layout_and_master(pkg, c.slide, c.layout)), c.found)
        << c.slide.value_or("-") << " " << c.layout.value_or("-");

  pkg.layouts.clear();
  EXPECT_EQ(found(resolve_layout_and_master(pkg, "s0", std::nullopt)), "s0 - m0");
  pkg.masters.clear();
  EXPECT_EQ(found(resolve_layout_and_master(pkg, "s0", "l0")), "s0 - -");
}

}  // namespace
}  // namespace velmora::pptx::style

#pragma once
// Small decks built in code, direct access to their records, and sessions
// opened from a deck's bytes, for the deck session tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/bootstrap.hpp"
#include "edit/digest.hpp"
#include "edit/records.hpp"
#include "edit/requests/read_find.hpp"
#include "edit/session.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "pptx/model/package.hpp"
#include "pptx/package/loader.hpp"

namespace deck_test {

namespace model = velmora::pptx::model;
namespace crdt = velmora::crdt;

// The first slide of the one-slide decks below.
inline const std::string kSlide = "slide:0:256";

inline model::ShapeNode text_shape(std::uint32_t id, std::string text, std::int64_t width = 100) {
  model::Shape shape;
  shape.common.id = id;
  shape.common.name = "Shape " + std::to_string(id);
  shape.common.transform.width = width;
  shape.common.transform.height = 50;
  model::TextBody body;
  model::TextParagraph paragraph;
  model::TextRun run;
  run.text = std::move(text);
  paragraph.runs.push_back(run);
  body.paragraphs.push_back(paragraph);
  shape.text = body;
  return shape;
}

// One slide (id 256) of a 9144000 x 6858000 deck, with the given shapes.
inline model::PptxPackage one_slide_package(std::vector<model::ShapeNode> shapes = {}) {
  model::PptxPackage p;
  p.presentation.partPath = "ppt/presentation.xml";
  p.presentation.widthEmu = 9144000;
  p.presentation.heightEmu = 6858000;
  p.presentation.slides.push_back({256, "rId2", "ppt/slides/slide1.xml"});
  model::Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  slide.shapes = std::move(shapes);
  p.slides.push_back(std::move(slide));
  return p;
}

// One slide of values real decks hold that the edits refuse: a group (id 2)
// whose first child has a gradient fill without stops, a shape with a solid
// fill without a colour, and a text shape "hello" whose run has an unknown
// underline.
inline model::PptxPackage odd_values_package() {
  model::Shape stopless = std::get<model::Shape>(text_shape(3, "x"));
  stopless.text.reset();
  stopless.fill = model::ShapeFill{"gradient", std::nullopt, std::nullopt};
  model::Shape colourless = std::get<model::Shape>(text_shape(4, "x"));
  colourless.text.reset();
  colourless.fill = model::ShapeFill{"solid", std::nullopt, std::nullopt};
  model::ShapeNode text = text_shape(5, "hello");
  std::get<model::Shape>(text).text->paragraphs[0].runs[0].properties.underline = "bogus";
  model::ShapeCommon group;
  group.id = 2;
  return one_slide_package({model::GroupShape(group, {stopless, text_shape(6, "y")}), colourless, text});
}

// A document holding the bootstrapped package.
inline crdt::Document bootstrapped(const model::PptxPackage& package) {
  crdt::Document doc(crdt::DocumentOptions::with_client(5));
  auto r = velmora::edit::bootstrap_deck(doc, package, std::string(64, '0'));
  if (!r) throw std::runtime_error(r.error().display());
  return doc;
}

// Runs the edit inside one write transaction.
inline void edit(crdt::Document& doc, const std::function<void(crdt::WriteTransaction&)>& fn) {
  auto txn = doc.transact_mut(std::string("test"));
  fn(*txn);
}

inline crdt::SharedMap root(crdt::WriteTransaction& txn, std::string_view name) {
  return crdt::get_or_insert_map(txn, std::string(name));
}

inline crdt::SharedMap record(crdt::WriteTransaction& txn, std::string_view root_name, const std::string& id) {
  return crdt::SharedMap(root(txn, root_name).get(id)->branch);
}

// A session on a deck's bytes, opened as a host opens one (as the given
// replica); null, with the failure reported, when it does not open.
inline velmora::edit::SessionPtr open_session(const std::vector<std::uint8_t>& bytes, std::uint64_t client = 1) {
  auto package = velmora::pptx::package::load_pptx_package(bytes, velmora::pptx::ParseLimits{});
  EXPECT_TRUE(package) << package.error().display();
  if (!package) return nullptr;
  auto session = velmora::edit::open_deck_session(std::move(*package), velmora::edit::sha256_hex(bytes), client);
  EXPECT_TRUE(session) << session.error().display();
  return session ? std::move(*session) : nullptr;
}

// The deck's whole content read (`read_content_json` of "{}"), with its
// version cleared, so that reads of different revisions compare.
inline velmora::json::Value read_without_version(velmora::edit::DeckSession& session) {
  const auto read = velmora::edit::requests::read_content_json(session, "{}");
  EXPECT_TRUE(read);
  if (!read) return {};
  auto content = velmora::json::parse_content(*read);
  EXPECT_TRUE(content);
  if (!content) return {};
  velmora::json::Value value = velmora::json::value_from_content(*content);
  EXPECT_TRUE(value.find("ok") && value.find("ok")->as_bool()) << read->substr(0, 300);
  value.set("version", nullptr);
  return value;
}

}  // namespace deck_test

#pragma once
// Small decks built in code, and direct access to their records, for the
// deck session tests.
#include <functional>
#include <string>

#include "crdt/crdt.hpp"
#include "edit/bootstrap.hpp"
#include "edit/records.hpp"
#include "edit/session.hpp"
#include "pptx/model/package.hpp"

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

}  // namespace deck_test

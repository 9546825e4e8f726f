#pragma once
// Small decks for the request tests, opened as sessions: a text shape whose
// first paragraph holds a date field, a group with a text child, and a shape
// whose story holds characters outside the basic plane.
#include <string>
#include <vector>

#include "../deck_fixture.hpp"
#include "edit/session.hpp"

namespace request_test {

namespace model = velmora::pptx::model;

inline model::TextRun field_run(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  run.fieldId = "{F1}";
  run.fieldType = "datetime1";
  return run;
}

// Slide "slide:0:256": shape 0 "Date: [12/1] end" / "second"; shape 1 a group
// holding "child text"; shape 2 "😀x😀".
inline model::PptxPackage fixture_package() {
  model::ShapeNode dated = deck_test::text_shape(2, "Date: ");
  auto& body = *std::get<model::Shape>(dated).text;
  body.paragraphs[0].runs.push_back(field_run("12/1"));
  model::TextRun tail;
  tail.text = " end";
  body.paragraphs[0].runs.push_back(tail);
  model::TextParagraph second;
  model::TextRun second_run;
  second_run.text = "second";
  second.runs.push_back(second_run);
  body.paragraphs.push_back(second);

  model::GroupShape group;
  group.common.id = 3;
  group.common.name = "Group";
  group.children.push_back(deck_test::text_shape(4, "child text"));
  return deck_test::one_slide_package(
      {dated, model::ShapeNode(group), deck_test::text_shape(5, "\U0001F600x\U0001F600")});
}

inline velmora::edit::SessionPtr open_fixture(model::PptxPackage package = fixture_package()) {
  auto session = velmora::edit::open_deck_session(std::move(package), std::string(64, 'a'), 1);
  if (!session) throw std::runtime_error(session.error().display());
  return std::move(*session);
}

}  // namespace request_test

#pragma once
// Numbering of auto-numbered list paragraphs: the running counters of one
// text body and the label drawn before each paragraph ("3.", "c)", "(iv)").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "pptx/model/text_bullet.hpp"

namespace velmora::drawingml {

// Per list level 0..8 (deeper levels share level 8): the last number given
// and the start value in force. All zero before a text body's first paragraph.
struct AutoNumberCounters {
  std::array<std::uint32_t, 9> current{};
  std::array<std::uint32_t, 9> start{};
};

// A number rendered in its scheme, e.g. "iv)" for 4 in romanLcParenR.
struct NumberedLabel {
  std::string text;
  std::uint32_t number = 0;
  bool operator==(const NumberedLabel&) const = default;
};
// A number counted in a scheme that is not rendered.
struct NumberOnlyLabel {
  std::uint32_t number = 0;
  bool operator==(const NumberOnlyLabel&) const = default;
};
// A character bullet's text.
struct CharacterLabel {
  std::string text;
  bool operator==(const CharacterLabel&) const = default;
};
struct NoLabel {
  bool operator==(const NoLabel&) const = default;
};
using AutoNumberLabel = std::variant<NoLabel, NumberedLabel, NumberOnlyLabel, CharacterLabel>;

// The label of the next paragraph of a text body, called once per paragraph
// in order with its effective bullet. A paragraph without text gets none and
// leaves the counters alone; one with text clears the deeper levels, and one
// without an auto-number bullet also clears its own.
AutoNumberLabel next_auto_number_label(AutoNumberCounters& counters, const std::optional<pptx::model::Bullet>& bullet,
                                       std::uint32_t level, bool has_text);

// Bijective base 26: 1 a, 26 z, 27 aa.
std::string alpha_number_label(std::uint32_t n, bool upper_case);
// Greedy roman numerals without an upper limit (5000 is five m).
std::string roman_number_label(std::uint32_t n, bool upper_case);

}  // namespace velmora::drawingml

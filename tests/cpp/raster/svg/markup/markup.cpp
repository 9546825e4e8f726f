#include "raster/svg/markup/markup.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::raster::svg::check_svg_markup;
using velmora::raster::svg::SvgReason;

std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<g>";
  for (int i = 0; i < depth; ++i) s += "</g>";
  return s;
}

std::string with_attributes(int n) {
  std::string s = "<g";
  for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "='1'";
  return s + "/>";
}

std::string with_namespaces(int n) {
  std::string s = "<svg";
  for (int i = 0; i < n; ++i) s += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  return s + "/>";
}

TEST(SvgMarkup, ChecksEachKindOfMarkup) {
  const std::pair<std::string, SvgReason> cases[] = {
      {"<?xml version='1.0'?><!-- c --><svg a = \"1\" b='2'><![CDATA[<x>]]></svg>", SvgReason::ok},
      {"<!--><svg/>", SvgReason::ok},
      {"<svg>text > with = signs</svg>", SvgReason::ok},
      {"<!DOCTYPE svg><svg/>", SvgReason::declaration},
      {"<!ENTITY x 'y'>", SvgReason::declaration},
      {"<!-- open", SvgReason::malformed},
      {"<![CDATA[ open", SvgReason::malformed},
      {"<svg></svg", SvgReason::malformed},
      {"<?", SvgReason::malformed},
      {"<?pi", SvgReason::malformed},
      {"<svg a='1", SvgReason::malformed},
      {"<svg a>", SvgReason::malformed},
      {"<svg a=1>", SvgReason::malformed},
      {"<svg / >", SvgReason::malformed},
      {"<svg", SvgReason::malformed},
      {nested(64), SvgReason::ok},
      {nested(65), SvgReason::too_deep},
      {with_attributes(64), SvgReason::ok},
      {with_attributes(65), SvgReason::too_large},
      {with_namespaces(64), SvgReason::ok},
      {with_namespaces(65), SvgReason::too_large},
      {std::string(131072, '<'), SvgReason::malformed},
      {std::string(131073, '<'), SvgReason::too_large},
      {std::string(131073, '='), SvgReason::too_large},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(check_svg_markup(text), code) << text.substr(0, 80);
}

TEST(SvgMarkup, NamespaceDeclarationsCountInScopeAndAcrossTheText) {
  // 40 declarations on the root and 30 on a child: 70 in scope.
  std::string inner = "<g";
  for (int i = 0; i < 30; ++i) inner += " xmlns:q" + std::to_string(i) + "='urn:0'";
  inner += "/>";
  std::string outer = with_namespaces(40);
  outer.erase(outer.size() - 2);
  EXPECT_EQ(check_svg_markup(outer + ">" + inner + "</svg>"), SvgReason::too_large);
  // The same child after the root closed: in scope only its own 30, and the
  // declared values (40 distinct) stay within 64.
  EXPECT_EQ(check_svg_markup(outer + "/>" + inner), SvgReason::ok);
}

}  // namespace

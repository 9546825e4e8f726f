#include "raster/svg/audit/audit.hpp"

#include <gtest/gtest.h>

#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::parse_svg_document;
using velmora::test::svg_wrap;

SvgReason audit(const std::string& text) { return audit_svg(parse_svg_document(text)); }

std::string repeat(int n, const std::function<std::string(int)>& piece) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece(i);
  return out;
}

std::string gradient_chain(int n) {
  return repeat(n,
                [](int i) {
                  return "<linearGradient id='g" + std::to_string(i) + "'" +
                         (i ? " href='#g" + std::to_string(i - 1) + "'" : std::string()) + "/>";
                }) +
         "<rect fill='url(#g" + std::to_string(n - 1) + ")'/>";
}

std::string stops(int n) {
  return "<linearGradient id='g'>" + repeat(n, [](int) { return "<stop/>"; }) + "</linearGradient>";
}

std::string use_fan_out(int uses, int members) {
  return "<defs><g id='g'>" + repeat(members, [](int) { return "<rect/>"; }) + "</g></defs>" +
         repeat(uses, [](int) { return "<use href='#g'/>"; });
}

// Groups each holding a use of the previous one.
std::string use_chain(int n) {
  return "<g id='a0'><rect/></g>" + repeat(n, [](int i) {
           return "<g id='a" + std::to_string(i + 1) + "'><use href='#a" + std::to_string(i) + "'/></g>";
         });
}

// A group filled with a ten-stop gradient over many shapes.
std::string gradient_fills(int shapes, std::string_view units) {
  return "<linearGradient id='g' gradientUnits='" + std::string(units) + "'>" +
         repeat(10, [](int) { return "<stop/>"; }) + "</linearGradient><g fill='url(#g)'>" +
         repeat(shapes, [](int) { return "<rect/>"; }) + "</g>";
}

TEST(SvgAudit, AcceptsAndRefusesByTheDocument) {
  const std::pair<std::string, SvgReason> cases[] = {
      {svg_wrap("<rect width='10' height='10'/>"), SvgReason::ok},
      {"<svg><rect/></svg>", SvgReason::ok},
      {"<svg xmlns='urn:other'><rect/></svg>", SvgReason::not_svg},
      {svg_wrap("<pattern/>"), SvgReason::unsupported},
      {svg_wrap("<textPath/>"), SvgReason::unsupported},
      {svg_wrap("<x:pattern xmlns:x='urn:x'><x:y/></x:pattern>"), SvgReason::ok},
      {svg_wrap("<metadata><pattern/></metadata>"), SvgReason::ok},
      {svg_wrap("<metadata><linearGradient id='m'/></metadata><rect fill='url(#m)'/>"), SvgReason::unsupported},
      {svg_wrap("<rect filter='none'/>"), SvgReason::ok},
      {svg_wrap("<rect filter=''/>"), SvgReason::bad_style},
      {svg_wrap("<rect clip-path='inherit'/>"), SvgReason::bad_style},
      {svg_wrap("<rect s:fill='red' xmlns:s='http://www.w3.org/2000/svg'/>"), SvgReason::unsupported},
      {svg_wrap("<rect xlink:title='t' xml:space='preserve' xml:lang='en'/>"), SvgReason::ok},
      {svg_wrap("<rect xlink:show='new'/>"), SvgReason::unsupported},
      {svg_wrap("<rect xml:base='x'/>"), SvgReason::unsupported},
      {svg_wrap("<rect id='r'/><rect fill='url(#r)'/><g id='g'/><rect clip-path='url(#g)'/>"), SvgReason::ok},
      {svg_wrap("<g id='a'><use href='#a'/></g>"), SvgReason::cycle},
      {svg_wrap("<metadata><g id='m'/></metadata><use href='#x' xlink:href='#m'/>"), SvgReason::ok},
      {svg_wrap("<metadata><g id='m'/></metadata><use href='#m' xlink:href='#x'/>"), SvgReason::unsupported},
      {svg_wrap("<linearGradient id='a' href='#b'/><linearGradient id='b' href='#a'/>"), SvgReason::cycle},
      {svg_wrap(gradient_chain(4)), SvgReason::ok},
      {svg_wrap(gradient_chain(5)), SvgReason::over_budget},
      {svg_wrap(stops(256)), SvgReason::ok},
      {svg_wrap(stops(257)), SvgReason::over_budget},
      {svg_wrap("<rect stroke='red'/><g transform='rotate(45)'/>"), SvgReason::over_budget},
      {svg_wrap("<rect stroke='red'/><g transform='translate(4 5) scale(2)'/>"), SvgReason::ok},
      {svg_wrap("<rect/><g transform='rotate(45)'/>"), SvgReason::ok},
      {svg_wrap("<rect style='stroke:none'/><g transform='rotate(45)'/>"), SvgReason::over_budget},
      {svg_wrap("<path stroke='red' stroke-width='4' d='M0 0 C0 0 40000 0 1 1'/>"), SvgReason::over_budget},
      {svg_wrap("<path stroke='red' stroke-width='4' d='M0 0 L40000 0'/>"), SvgReason::ok},
      {svg_wrap(use_fan_out(300, 100)), SvgReason::ok},
      {svg_wrap(use_fan_out(400, 100)), SvgReason::over_budget},
      {svg_wrap(use_chain(40)), SvgReason::too_deep},
      {svg_wrap(gradient_fills(16800, "userSpaceOnUse")), SvgReason::ok},
      {svg_wrap(gradient_fills(16800, "objectBoundingBox")), SvgReason::over_budget},
      {svg_wrap("<path d='M0 0" + std::string(60000, ' ') + repeat(250, [](int) { return "a1 1 0 1 1 1 1"; }) + "'/>"),
       SvgReason::over_budget},
      {svg_wrap("<style>.a{fill:url(#g)}</style><metadata><linearGradient id='g'/></metadata><rect class='b a'/>"),
       SvgReason::unsupported},
      {svg_wrap("<style>.a{fill:url(#g)}</style><metadata><linearGradient id='g'/></metadata><rect class='b'/>"),
       SvgReason::ok},
      {svg_wrap("<rect style='fill:url(x)'/>"), SvgReason::bad_reference},
      {svg_wrap("<rect stroke-width='1em'/>"), SvgReason::over_budget},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(audit(text), code) << text.substr(0, 200);
}

TEST(SvgAudit, CountsAuditedElements) {
  auto rects = [](int n) { return repeat(n, [](int) { return "<rect/>"; }); };
  EXPECT_EQ(audit(svg_wrap(rects(32767))), SvgReason::ok);
  EXPECT_EQ(audit(svg_wrap(rects(32768))), SvgReason::over_budget);
}

}  // namespace

#pragma once
// What a caller asks of one load beyond its bytes and limits: who is shown
// the slide parts as they are read, and which of the package is read at all.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace velmora::pptx::package {

// Sees the content of each slide part and notes slide part as the load
// reads it, by part name (a part listed twice is read once).
using SlidePartReader = std::function<void(std::string_view name, std::span<const std::uint8_t> content)>;

// What of the package a caller of a borrowing load reads. What it does not
// read is left empty: the media records keep their names and content types
// without their bytes, the chart and diagram drawing lists hold nothing.
// Those steps never fail a load and their parts are still checked with every
// other entry of the archive (CRC-32, sizes, caps), so a load that leaves
// them out succeeds, or fails with the same failure, as the full load does.
//
// The unused layouts, masters and themes are those no slide reaches through
// the lookups of its layout, master and theme (its own layout, else the
// first; that layout's master, else the first master listing it, else the
// first master; that master's theme, else the first theme). Their records
// keep their part names and what their relationships give (a layout's
// master, a master's theme and layouts); the rest is left empty, and the
// charts of a left-out layout or master are not listed. Each is still read
// for what can fail the load: its entry and its XML, parsed without a tree
// under the same checks and budget. The counts of shapes, paragraphs and
// runs a left-out layout or master would add are bounded from its element
// names; when those bounds cannot show that the full read stays within the
// caps (and its groups within their depth), the load reads those parts in
// full after all, so it succeeds, or fails alike, as the full load does.
//
// The format schemes (fill, line and background fill styles) and background
// pictures of the themes read are left empty without `themeFormats`; their
// reading never fails a load.
struct LoadReach {
  bool mediaContent = true;
  bool charts = true;
  bool diagramDrawings = true;
  bool unusedLayouts = true;
  bool unusedMasters = true;
  bool unusedThemes = true;
  bool themeFormats = true;
};

}  // namespace velmora::pptx::package

#pragma once
// The source data that the loader keeps beside the package model: the
// archive's bytes and its parts, the shape facts of each slide and each
// slide's notes slide. Not part of the package's JSON form. The parts hold no
// content, only their names and places in the archive: whoever needs a
// part's content inflates it again (package::read_package_part), and the
// media content is held once, by the package's media list.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "opc/package_part.hpp"
#include "pptx/content/slide_content.hpp"

namespace velmora::pptx::model {

struct NotesSlideRef {
  std::string partPath;
  // Text-carrying shapes of the notes slide other than its standard
  // placeholders (date, header, footer, body, slide image, slide number).
  std::uint64_t otherTextShapes = 0;

  bool operator==(const NotesSlideRef&) const = default;
};

struct PackageSource {
  std::vector<opc::PackagePart> sourceParts;  // archive order, each with its location
  // The archive's bytes, where the parts' locations point: those of
  // `sourceBytes`, or, for a package loaded over borrowed bytes (which holds
  // no `sourceBytes`), the caller's, valid for as long as the package lives.
  std::span<const std::uint8_t> archive;
  std::shared_ptr<const std::vector<std::uint8_t>> sourceBytes;
  std::map<std::string, content::ShapeElementLists> slideShapeElements;  // by slide part path
  std::map<std::string, NotesSlideRef> notesSlides;                      // by slide part path
};

}  // namespace velmora::pptx::model

#include "pptx/writer/staging.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pptx/xml/writer.hpp"

namespace {

using velmora::test::as_text;
using velmora::test::parse_text;
using velmora::test::SourceFixture;
namespace writer = velmora::pptx::writer;

TEST(PartStaging, CurrentBytesPreferRewritesThenAddedThenSource) {
  SourceFixture fixture{{"ppt/a.xml", "source-a"}, {"ppt/b.xml", "source-b"}};
  writer::PartStaging staging(fixture.source());
  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/a.xml")), "source-a");
  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/new.xml")), "<none>");

  writer::put_part(staging, "ppt/a.xml", std::string_view("first"));
  writer::put_part(staging, "ppt/a.xml", std::string_view("second"));
  writer::put_part(staging, "ppt/new.xml", std::string_view("n1"));
  writer::put_part(staging, "ppt/other.xml", std::string_view("o"));
  writer::put_part(staging, "ppt/new.xml", std::string_view("n2"));

  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/a.xml")), "second");
  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/b.xml")), "source-b");
  EXPECT_EQ(staging.rewrites().size(), 1u);
  // A re-staged added part keeps its first position.
  ASSERT_EQ(staging.added().size(), 2u);
  EXPECT_EQ(staging.added()[0].name, "ppt/new.xml");
  EXPECT_EQ(as_text(staging.added()[0].data), "n2");
  EXPECT_EQ(staging.added()[1].name, "ppt/other.xml");

  staging.discard("ppt/a.xml");
  staging.discard("ppt/new.xml");
  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/a.xml")), "source-a");
  EXPECT_EQ(as_text(writer::read_current_part_bytes(staging, "ppt/new.xml")), "<none>");
  EXPECT_EQ(fixture.parts[0].data.size(), 8u) << "the source is never modified";
}

TEST(PartStaging, SerialisedPartsStartWithTheDeclarationAndCrLf) {
  auto bytes = writer::serialize_part(parse_text(R"(<r b="2" a="1"><c/></r>)"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<r a=\"1\" b=\"2\"><c/></r>");
}

TEST(PartStaging, RelationshipsPartPath) {
  EXPECT_EQ(writer::relationships_part_path("ppt/slides/slide4.xml"), "ppt/slides/_rels/slide4.xml.rels");
  EXPECT_EQ(writer::relationships_part_path("ppt/presentation.xml"), "ppt/_rels/presentation.xml.rels");
  EXPECT_EQ(writer::relationships_part_path("a.xml"), "_rels/a.xml.rels");
}

TEST(NamespacePrefixes, EnsurePrefixFindsOrDeclaresWithoutRebinding) {
  const std::string a(writer::kDrawingMlNamespace);
  struct Case {
    std::string root;
    std::string prefix;
    std::string root_after;
  } cases[] = {
      {"<p:sld xmlns:a=\"" + a + "\"/>", "a", "<p:sld xmlns:a=\"" + a + "\"/>"},
      {"<sld xmlns=\"" + a + "\"/>", "", "<sld xmlns=\"" + a + "\"/>"},
      {"<sld xmlns:dml=\"" + a + "\"/>", "dml", "<sld xmlns:dml=\"" + a + "\"/>"},
      // A plain attribute carrying the URI is not a declaration.
      {"<sld other=\"" + a + "\"/>", "a", "<sld other=\"" + a + "\" xmlns:a=\"" + a + "\"/>"},
      {"<sld/>", "a", "<sld xmlns:a=\"" + a + "\"/>"},
      // "a" already names another namespace: the next free name is taken.
      {"<sld xmlns:a=\"urn:x\" xmlns:a1=\"urn:y\"/>", "a2",
       "<sld xmlns:a=\"urn:x\" xmlns:a1=\"urn:y\" xmlns:a2=\"" + a + "\"/>"},
  };
  for (const Case& c : cases) {
    auto root = parse_text(c.root);
    EXPECT_EQ(writer::ensure_namespace_prefix(root, writer::kDrawingMlNamespace, "a"), c.prefix) << c.root;
    EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(root), c.root_after) << c.root;
  }
}

TEST(NamespacePrefixes, StandardPrefixesAreDeclaredInOrder) {
  auto root = parse_text(R"(<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"/>)");
  auto prefixes = writer::ensure_standard_prefixes(root);
  EXPECT_EQ(prefixes, (writer::NamespacePrefixes{"a", "p", "r"}));
  EXPECT_EQ(velmora::pptx::xml::attribute(root, "xmlns:r") != nullptr, true);
  EXPECT_EQ(writer::qualified_name("", "sp"), "sp");
  EXPECT_EQ(writer::qualified_name("p", "sp"), "p:sp");
}

TEST(PartStaging, WriteFailedErrorDisplay) {
  EXPECT_EQ(writer::write_failed_error("ppt/slides/slide1.xml", "slide has no shape tree").display(),
            "could not write ppt/slides/slide1.xml: slide has no shape tree");
}

}  // namespace

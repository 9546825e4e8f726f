"""Comments saved into a deck that already lists comment authors: who a new comment belongs to and its index."""
import io
import zipfile
import xml.etree.ElementTree as ET

import pytest

from _velmora_pptx import Presentation, PptxError
from conftest import pptx_bytes, read_back, rewritten

P = "http://schemas.openxmlformats.org/presentationml/2006/main"
P188 = "http://schemas.microsoft.com/office/powerpoint/2018/8/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
MODERN_RELS = "http://schemas.microsoft.com/office/2018/10/relationships/"

# Three listed authors, as a real deck keeps them after its comments went:
# (id, name, initials, lastIdx).
LISTED = [("0", "Ann", "A", 2), ("1", "Bo", "B", 17), ("2", "Cy", "C", 0)]
AUTHORS = ("<p:cmAuthorLst xmlns:p=\"" + P + "\">" + "".join(
    f'<p:cmAuthor id="{i}" name="{n}" initials="{a}" lastIdx="{last}" clrIdx="{i}"/>' for i, n, a, last in LISTED)
    + "</p:cmAuthorLst>").encode()
# A comment of Ann's on the first slide, index 2 as her lastIdx says.
KEPT = ("<p:cmLst xmlns:p=\"" + P + "\"><p:cm authorId=\"0\" dt=\"2024-01-01T00:00:00.000\" idx=\"2\">"
        "<p:pos x=\"10\" y=\"10\"/><p:text>kept</p:text></p:cm></p:cmLst>").encode()


def two_slides():
    def build(deck):
        for _ in range(2):
            deck.slides.add_slide(deck.slide_layouts[6])
    return pptx_bytes(build)


def linked(extra, rels, overrides):
    """Two blank slides plus the extra parts, with the (owner rels part, type, target) relationships and the
    (part, content type) overrides."""
    def link(name, body):
        for owner, kind, target in rels:
            if name == owner:
                body = body.replace(b"</Relationships>", f'<Relationship Id="rId99" Type="{kind}" Target="{target}"/>'
                                    .encode() + b"</Relationships>")
        if name == "[Content_Types].xml":
            body = body.replace(b"</Types>", b"".join(
                f'<Override PartName="/{part}" ContentType="{kind}"/>'.encode() for part, kind in overrides)
                + b"</Types>")
        return body
    return rewritten(two_slides(), link, extra)


def legacy_deck(with_comment):
    """Two blank slides and the legacy author list; with one kept comment on the first slide or with none."""
    extra = [("ppt/commentAuthors.xml", AUTHORS)]
    rels = [("ppt/_rels/presentation.xml.rels", RELS + "commentAuthors", "commentAuthors.xml")]
    overrides = [("ppt/commentAuthors.xml",
                  "application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml")]
    if with_comment:
        extra.append(("ppt/comments/comment1.xml", KEPT))
        rels.append(("ppt/slides/_rels/slide1.xml.rels", RELS + "comments", "../comments/comment1.xml"))
        overrides.append(("ppt/comments/comment1.xml",
                          "application/vnd.openxmlformats-officedocument.presentationml.comments+xml"))
    return linked(extra, rels, overrides)


def entries(data):
    archive = zipfile.ZipFile(io.BytesIO(data))
    return {name: archive.read(name) for name in archive.namelist()}


def authors_of(parts, name="ppt/commentAuthors.xml", tag="{%s}cmAuthor" % P):
    return ET.fromstring(parts[name]).findall(tag)


def slide_comments(parts, slide):
    """The comment elements of the slide's legacy comment part, found through its relationship."""
    rels = ET.fromstring(parts[f"ppt/slides/_rels/slide{slide}.xml.rels"])
    target, = [r.get("Target") for r in rels if r.get("Type") == RELS + "comments"]
    return ET.fromstring(parts["ppt/comments/" + target.rsplit("/", 1)[1]]).findall("{%s}cm" % P)


NEW = ("Zoë", "Z")
ANN, BO = ("Ann", "A"), ("Bo", "B")

# Comments added to the second slide, in order: (author, initials) each, with the (authorId, idx) each is saved
# under, and the lastIdx of each author the list holds afterwards (a new author last).
CASES = {
    "new author": ([NEW], [("3", 1)], [2, 17, 0, 1]),
    "first listed": ([ANN], [("0", 3)], [3, 17, 0]),
    "second listed": ([BO], [("1", 18)], [2, 18, 0]),
    "repeated": ([BO, NEW, BO, NEW, ANN], [("1", 18), ("3", 1), ("1", 19), ("3", 2), ("0", 3)], [3, 19, 0, 2]),
}


@pytest.mark.parametrize("with_comment", [False, True], ids=["no comments yet", "a comment kept"])
@pytest.mark.parametrize("case", CASES)
def test_new_comments_go_to_their_own_author(case, with_comment):
    adds, saved_as, last_indexes = CASES[case]
    source = legacy_deck(with_comment)
    deck = Presentation.open(source)
    for n, (author, initials) in enumerate(adds):
        deck.add_comment(1, f"remark {n}", author=author, initials=initials, created=f"2024-06-0{n + 1}T00:00:00Z")
    data = deck.save()
    read_back(data)
    parts = entries(data)

    authors = authors_of(parts)
    listed = LISTED + ([("3", *NEW, None)] if NEW in adds else [])
    assert [(a.get("id"), a.get("name"), a.get("initials")) for a in authors] == [l[:3] for l in listed]
    assert [int(a.get("lastIdx")) for a in authors] == last_indexes
    assert [(c.get("authorId"), int(c.get("idx"))) for c in slide_comments(parts, 2)] == saved_as

    reopened = Presentation.open(data)
    by_text = {c.text: (c.author, c.initials) for c in reopened.comments()}
    assert by_text == {f"remark {n}": added for n, added in enumerate(adds)} | (
        {"kept": ANN} if with_comment else {})


@pytest.mark.parametrize("with_comment", [False, True], ids=["no comments yet", "a comment kept"])
def test_only_the_parts_a_new_comment_needs_change(with_comment):
    source = legacy_deck(with_comment)
    deck = Presentation.open(source)
    deck.add_comment(1, "new remark", author="Zoë", initials="Z", created="2024-06-01T00:00:00Z")
    before, after = entries(source), entries(deck.save())
    changed = {"ppt/commentAuthors.xml", "ppt/slides/_rels/slide2.xml.rels", "[Content_Types].xml"}
    assert {n for n in before if before[n] != after.get(n)} == changed
    assert set(after) - set(before) == {"ppt/comments/comment2.xml"}
    # The listed authors stay byte for byte; the new one is appended before the list closes.
    end = b"</p:cmAuthorLst>"
    assert after["ppt/commentAuthors.xml"].startswith(AUTHORS[:-len(end)])
    assert after["ppt/commentAuthors.xml"].endswith(end)


def test_an_author_listed_in_a_modern_deck_without_comments_keeps_its_id():
    listed = ('<p188:authorLst xmlns:p188="' + P188 + '"><p188:author id="{00000000-0000-0000-0000-00000000000A}" '
              'name="Ann" initials="A" userId="ann@example.com" providerId="AD"/></p188:authorLst>').encode()
    source = linked([("ppt/authors.xml", listed)],
                    [("ppt/_rels/presentation.xml.rels", MODERN_RELS + "authors", "authors.xml")],
                    [("ppt/authors.xml", "application/vnd.ms-powerpoint.authors+xml")])
    deck = Presentation.open(source)
    deck.set_comment_flavor("modern")
    deck.add_comment(0, "by Ann", author="Ann", initials="A", created="2024-06-01T00:00:00Z")
    deck.add_comment(0, "by Zoë", author="Zoë", initials="Z", created="2024-06-02T00:00:00Z")
    parts = entries(deck.save())
    authors = authors_of(parts, "ppt/authors.xml", "{%s}author" % P188)
    assert [a.get("name") for a in authors] == ["Ann", "Zoë"]
    rels = ET.fromstring(parts["ppt/slides/_rels/slide1.xml.rels"])
    target, = [r.get("Target") for r in rels if r.get("Type") == MODERN_RELS + "comments"]
    comments = ET.fromstring(parts["ppt/comments/" + target.rsplit("/", 1)[1]]).findall("{%s}cm" % P188)
    assert [c.get("authorId") for c in comments] == [a.get("id") for a in authors]
    assert parts["ppt/authors.xml"].startswith(listed[:-len(b"</p188:authorLst>")])


def test_an_author_list_that_does_not_parse_fails_the_save():
    source = linked([("ppt/commentAuthors.xml", b"<p:cmAuthorLst")],
                    [("ppt/_rels/presentation.xml.rels", RELS + "commentAuthors", "commentAuthors.xml")], [])
    deck = Presentation.open(source)
    deck.add_comment(0, "new remark", author="Zoë", initials="Z", created="2024-06-01T00:00:00Z")
    with pytest.raises(PptxError) as info:
        deck.save()
    assert info.value.args == (
        "could not write PPTX: malformed XML in ppt/commentAuthors.xml at byte 14: unclosed start tag",)

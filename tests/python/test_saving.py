"""Saving a deck as bytes or to a file."""
import io
import os
import re
import stat
import subprocess
import sys
import textwrap
import zipfile

import pytest

from _velmora_pptx import Presentation
from conftest import corpus_bytes, one_slide, pptx_bytes, read_back, rewritten, with_bare_cells


def test_unedited_save_keeps_every_entry(slides_deck):
    deck = Presentation.open(slides_deck)
    version = deck.version()
    data = deck.save()
    assert deck.version() == version and not deck.is_edited
    source = {i.filename: i for i in zipfile.ZipFile(io.BytesIO(slides_deck)).infolist()}
    saved = zipfile.ZipFile(io.BytesIO(data)).infolist()
    assert [i.filename for i in saved] == list(source)
    for entry in saved:
        original = source[entry.filename]
        assert (entry.CRC, entry.compress_size, entry.compress_type, entry.date_time) == (
            original.CRC, original.compress_size, original.compress_type, original.date_time)
    reopened = Presentation.open(data)
    assert (reopened.slide_ids, reopened.width_emu, reopened.height_emu) == (
        deck.slide_ids, deck.width_emu, deck.height_emu)


def test_collaborative_decks_save_alike(slides_deck):
    deck = Presentation.open_collaborative(slides_deck, client_id=6)
    deck.insert_slide(3)
    assert len(read_back(deck.save()).slides) == 4


def test_save_path_writes_the_same_bytes(slides_deck, tmp_path):
    deck = Presentation.open(slides_deck)
    deck.insert_slide(0)
    target = tmp_path / "out.pptx"

    class PathLike:
        def __fspath__(self):
            return str(target)

    assert deck.save_path(PathLike()) is None
    assert target.read_bytes() == deck.save()
    assert [p.name for p in tmp_path.iterdir()] == ["out.pptx"]


def test_save_path_errors(slides_deck, tmp_path):
    deck = Presentation.open(slides_deck)
    missing = tmp_path / "missing" / "out.pptx"
    with pytest.raises(FileNotFoundError) as info:
        deck.save_path(missing)
    assert info.value.filename == str(missing)
    with pytest.raises(TypeError) as info:
        deck.save_path(b"out.pptx")
    assert str(info.value) == "'bytes' object is not an instance of 'str'"
    assert info.value.__notes__ == ["while processing 'path'"]


def test_replacing_keeps_the_mode_and_follows_symlinks(slides_deck, tmp_path):
    deck = Presentation.open(slides_deck)
    target = tmp_path / "deck.pptx"
    target.write_bytes(b"old")
    os.chmod(target, 0o640)
    link = tmp_path / "link.pptx"
    link.symlink_to(target)
    deck.save_path(link)
    assert link.is_symlink()
    assert target.read_bytes() == deck.save()
    assert stat.S_IMODE(target.stat().st_mode) == 0o640


def test_a_failed_write_leaves_the_old_file_whole(tmp_path):
    # The file-size limit makes the write fail halfway; the deck on disk must
    # survive it.
    target = tmp_path / "deck.pptx"
    original = corpus_bytes("shp-picture.pptx")
    target.write_bytes(original)
    script = textwrap.dedent(f"""
        import resource, signal
        from _velmora_pptx import Presentation
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        deck = Presentation.open_path({str(target)!r})
        deck.insert_slide(0)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        try:
            deck.save_path({str(target)!r})
        except OSError as error:
            print("refused", error.errno)
    """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ)
    assert result.stdout.startswith("refused"), result.stderr
    assert target.read_bytes() == original
    assert [p.name for p in tmp_path.iterdir()] == ["deck.pptx"]


def entries(data):
    archive = zipfile.ZipFile(io.BytesIO(data))
    return {name: archive.read(name) for name in archive.namelist()}


def table_with_a_bare_cell():
    """A 1x2 table whose second cell holds only its properties, as real decks have them."""
    def build(deck):
        deck.slides.add_slide(deck.slide_layouts[6]).shapes.add_table(1, 2, 0, 0, 1828800, 370840)
    return with_bare_cells(pptx_bytes(build), {1})


def test_text_goes_into_a_table_cell_without_a_body():
    deck = Presentation.open(table_with_a_bare_cell())
    story, = [s.id for s in deck.slide(0).shapes[0].stories if s.id.endswith(":table:0:1")]
    deck.insert_text(story, 0, "new")
    data = deck.save()
    assert Presentation.open(data).story(story).text == "new"
    assert read_back(data).slides[0].shapes[0].table.cell(0, 1).text == "new"
    cells = re.findall(rb"<a:tc>.*?</a:tc>", entries(data)["ppt/slides/slide1.xml"], re.S)
    assert re.fullmatch(rb"<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p>.*</a:p></a:txBody><a:tcPr/></a:tc>",
                        cells[1], re.S), cells[1]


P = b"http://schemas.openxmlformats.org/presentationml/2006/main"
RELS = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def with_legacy_comment(x):
    """A one-slide deck with a legacy comment at x (legacy units) by author 0."""
    def link(name, body):
        rel = {"ppt/slides/_rels/slide1.xml.rels": (b"comments", b"../comments/comment1.xml"),
               "ppt/_rels/presentation.xml.rels": (b"commentAuthors", b"commentAuthors.xml")}.get(name)
        if rel:
            body = body.replace(b"</Relationships>", b'<Relationship Id="rId99" Type="' + RELS + rel[0] +
                                b'" Target="' + rel[1] + b'"/></Relationships>')
        if name == "[Content_Types].xml":
            body = body.replace(b"</Types>", b'<Override PartName="/ppt/comments/comment1.xml" ContentType='
                                b'"application/vnd.openxmlformats-officedocument.presentationml.comments+xml"/>'
                                b'<Override PartName="/ppt/commentAuthors.xml" ContentType='
                                b'"application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml"/>'
                                b"</Types>")
        return body
    comments = (b'<p:cmLst xmlns:p="' + P + b'"><p:cm authorId="0" dt="2024-01-01T00:00:00.000" idx="1">'
                b'<p:pos x="' + str(x).encode() + b'" y="10"/><p:text>far</p:text></p:cm></p:cmLst>')
    authors = (b'<p:cmAuthorLst xmlns:p="' + P + b'"><p:cmAuthor id="0" name="Ann" initials="A" lastIdx="1" '
               b'clrIdx="0"/></p:cmAuthorLst>')
    return rewritten(one_slide(), link, [("ppt/comments/comment1.xml", comments),
                                         ("ppt/commentAuthors.xml", authors)])


@pytest.mark.parametrize("x", [10**12, -10**12, 12])
def test_an_unedited_save_keeps_a_comment_whose_position_reads_clamped(x):
    data = with_legacy_comment(x)
    deck = Presentation.open(data)
    comment, = deck.comments()
    assert comment.x == max(-10**15, min(10**15, x * 1587.5))
    assert entries(deck.save()) == entries(data)


@pytest.mark.parametrize("held, edit", [
    ("ppt/slides/Slide2.xml", lambda deck: deck.insert_slide(1)),
    ("ppt/comments/Comment1.xml", lambda deck: deck.add_comment(0, "x", author="Ann", created="2024-01-01")),
])
def test_new_parts_pass_over_names_held_in_another_case(held, edit):
    deck = Presentation.open(rewritten(one_slide(), extra=[(held, b"held")]))
    edit(deck)
    data = deck.save()
    assert entries(data)[held] == b"held"
    reopened = Presentation.open(data)
    assert (len(reopened), len(reopened.comments())) == (len(deck), len(deck.comments()))

"""Saving a deck as bytes or to a file."""
import io
import os
import stat
import subprocess
import sys
import textwrap
import zipfile

import pytest

from _velmora_pptx import Presentation
from conftest import corpus_bytes, read_back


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

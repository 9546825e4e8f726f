"""Opening a deck from bytes, a path or as a collaborative replica."""
import gc
import os
import pathlib

import pytest

from _velmora_pptx import ParseError, Presentation
from conftest import corpus_bytes, pptx_bytes


def notes_of(error):
    return getattr(error, "__notes__", [])


def test_standalone_decks_carry_client_id_one(slides_deck, tmp_path):
    path = tmp_path / "deck.pptx"
    path.write_bytes(slides_deck)
    for deck in (Presentation.open(slides_deck), Presentation.open_path(path), Presentation.open_path(str(path))):
        assert deck.client_id == 1
        assert deck.is_collaborative is False
        assert deck.is_edited is False
        assert deck.author == "python"
        assert deck.origin == "local"
        assert deck.slide_ids == ["slide:0:256", "slide:1:257", "slide:2:258"]


@pytest.mark.parametrize("limits, error, message", [
    ({"MAX_RUNS": 1}, ValueError, 'unknown parse limit "MAX_RUNS"'),
    ({"max_runz\n": 1}, ValueError, 'unknown parse limit "max_runz\\n"'),
    ({1: 1}, TypeError, "parse limit names must be strings"),
    ({"max_runs": -1}, OverflowError, None),
    ({"unknown": -1}, OverflowError, None),
    ({"max_runs": 2**64}, OverflowError, None),
    ({"max_runs": 1.5}, TypeError, None),
])
def test_limits_dictionary_is_checked_in_order(slides_deck, limits, error, message):
    with pytest.raises(error) as info:
        Presentation.open(slides_deck, limits=limits)
    if message is not None:
        assert str(info.value) == message
    assert type(info.value) is error


def test_limits_are_applied_and_zero_is_accepted(slides_deck):
    assert Presentation.open(slides_deck, limits={}).slide_count == 3
    assert Presentation.open(slides_deck, limits={"max_runs": 2**64 - 1}).slide_count == 3
    with pytest.raises(ParseError):
        Presentation.open(slides_deck, limits={"max_xml_depth": 0})


def test_a_limits_dict_changed_while_read_is_an_internal_failure(slides_deck):
    limits = {}

    class Growing:
        def __index__(self):
            limits["max_runs"] = 5
            return 1

    limits["max_shapes"] = Growing()
    with pytest.raises(BaseException) as info:
        Presentation.open(slides_deck, limits=limits)
    assert not isinstance(info.value, Exception)
    assert "dictionary changed size during iteration" in str(info.value)


@pytest.mark.parametrize("call, parameter, message", [
    (lambda: Presentation.open(bytearray(b"x")), "data", "'bytearray' object is not an instance of 'bytes'"),
    (lambda: Presentation.open(memoryview(b"x")), "data", "'memoryview' object is not an instance of 'bytes'"),
    (lambda: Presentation.open("x"), "data", "'str' object is not an instance of 'bytes'"),
    (lambda: Presentation.open(b"x", limits=[]), "limits", "'list' object is not an instance of 'dict'"),
    (lambda: Presentation.open_path(b"/tmp/x"), "path", "'bytes' object is not an instance of 'str'"),
    (lambda: Presentation.open_collaborative(b"x", client_id="1"), "client_id", None),
])
def test_argument_types(call, parameter, message):
    with pytest.raises(TypeError) as info:
        call()
    if message is not None:
        assert str(info.value) == message
    assert notes_of(info.value) == [f"while processing '{parameter}'"]


@pytest.mark.parametrize("client_id", [0, 9007199254740991, 2**63])
def test_client_ids_outside_the_session_range(slides_deck, client_id):
    with pytest.raises(ValueError) as info:
        Presentation.open_collaborative(slides_deck, client_id=client_id)
    assert str(info.value) == f"invalid client ID {client_id}"


def test_collaborative_client_ids(slides_deck):
    assert Presentation.open_collaborative(slides_deck, client_id=9007199254740990).client_id == 9007199254740990
    assert Presentation.open_collaborative(slides_deck, client_id=3).client_id == 3
    with pytest.raises(OverflowError):
        Presentation.open_collaborative(slides_deck, client_id=-1)
    for _ in range(8):
        deck = Presentation.open_collaborative(slides_deck)
        assert deck.is_collaborative
        assert deck.client_id == 1 or (deck.client_id % 2 == 0 and deck.client_id <= 9007199254740990)


def test_unreadable_bytes_are_a_parse_error():
    with pytest.raises(ParseError):
        Presentation.open(b"not a zip archive")


def test_missing_file_and_nul_in_the_name(tmp_path):
    missing = tmp_path / "missing.pptx"
    with pytest.raises(FileNotFoundError) as info:
        Presentation.open_path(missing)
    assert info.value.errno is not None
    assert info.value.filename == str(missing)
    with pytest.raises(OSError) as info:
        Presentation.open_path("a\0b")
    assert info.value.errno is None
    assert info.value.strerror == "file name contained an unexpected NUL byte"


def test_a_directory_is_refused_by_its_error_number(tmp_path):
    with pytest.raises(IsADirectoryError):
        Presentation.open_path(tmp_path)


def test_the_file_is_read_before_the_limits_are_converted(tmp_path):
    with pytest.raises(FileNotFoundError):
        Presentation.open_path(tmp_path / "missing.pptx", limits={"bad": 1})


@pytest.mark.skipif(not os.path.exists("/dev/zero"), reason="needs the zero device")
def test_an_endless_file_stops_at_the_read_cap():
    with pytest.raises(ParseError) as info:
        Presentation.open_path("/dev/zero")
    assert "1073741824-byte read limit" in str(info.value)


def test_a_fifo_without_end_stops_at_the_read_cap(tmp_path):
    import threading

    fifo = tmp_path / "endless"
    os.mkfifo(fifo)
    stop = threading.Event()

    def feed():
        chunk = b"\0" * (1 << 20)
        with open(fifo, "wb") as out:
            try:
                while not stop.is_set():
                    out.write(chunk)
            except BrokenPipeError:
                pass

    writer = threading.Thread(target=feed)
    writer.start()
    try:
        with pytest.raises(ParseError) as info:
            Presentation.open_path(fifo)
        assert "read limit" in str(info.value)
    finally:
        stop.set()
        writer.join()


def test_path_like_objects(tmp_path):
    path = tmp_path / "deck.pptx"
    path.write_bytes(corpus_bytes("minimal.pptx"))

    class PathLike:
        def __fspath__(self):
            return str(path)

    assert Presentation.open_path(PathLike()).slide_count == Presentation.open_path(pathlib.Path(path)).slide_count


def test_a_deck_outlives_the_callers_bytes(slides_deck):
    # The deck reads the bytes object in place, so it holds it: dropping the
    # caller's only reference (and reusing its memory) changes neither the
    # saved bytes nor the update.
    kept = Presentation.open(slides_deck).save()
    update = Presentation.open_collaborative(slides_deck, client_id=6).state_as_update()
    standalone = Presentation.open(bytes(bytearray(slides_deck)))
    collaborative = Presentation.open_collaborative(bytes(bytearray(slides_deck)), client_id=6)
    gc.collect()
    filler = [bytes(len(slides_deck)) for _ in range(8)]
    assert standalone.save() == kept
    assert collaborative.state_as_update() == update
    del filler


def test_a_paragraph_of_many_alternating_runs_opens_run_by_run():
    # Each run is written into the story from the position the run before it
    # left, not from a walk over the paragraph.
    def build(deck):
        slide = deck.slides.add_slide(deck.slide_layouts[6])
        paragraph = slide.shapes.add_textbox(0, 0, 914400, 457200).text_frame.paragraphs[0]
        for i in range(2000):
            run = paragraph.add_run()
            run.text = "ab"[i % 2]
            if i % 2 == 0:
                run.font.bold = True
            if i % 3 == 0:
                run.font.italic = True

    deck = Presentation.open(pptx_bytes(build))
    story = deck.slide(0).shapes[0].stories[0]
    assert story.length == 2001
    (paragraph,) = story.paragraphs
    assert paragraph.text == "ab" * 1000
    got = [(run.text, run.bold, run.italic) for run in paragraph.runs]
    assert got == [("ab"[i % 2], True if i % 2 == 0 else None, True if i % 3 == 0 else None) for i in range(2000)]

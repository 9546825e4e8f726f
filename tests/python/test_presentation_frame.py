"""The call frame around the Presentation methods: threads, borrows and argument errors."""
import threading

import pytest

from _velmora_pptx import Presentation
from conftest import one_slide, text_box


@pytest.fixture
def deck():
    return Presentation.open(one_slide(text_box("hello")))


CALLS = {
    "snapshot": lambda d: d.snapshot(),
    "slide": lambda d: d.slide(0),
    "insert_slide": lambda d: d.insert_slide(0),
    "add_text_box": lambda d: d.add_text_box(0, x=0, y=0, width=1, height=1),
    "save": lambda d: d.save(),
    "undo": lambda d: d.undo(),
    "len": len,
    "repr": repr,
    "getitem": lambda d: d[0],
    "slide_ids": lambda d: d.slide_ids,
    "set_origin": lambda d: setattr(d, "origin", "agent"),
}


@pytest.mark.parametrize("name", CALLS)
def test_other_threads_get_the_internal_failure(deck, name):
    caught = []

    def call():
        try:
            CALLS[name](deck)
        except BaseException as error:  # the internal failure is no Exception
            caught.append(error)

    worker = threading.Thread(target=call)
    worker.start()
    worker.join()
    assert len(caught) == 1 and not isinstance(caught[0], Exception)
    assert str(caught[0]) == "_velmora_pptx::PyPresentation is unsendable, but sent to another thread"
    assert deck.slide_count == 1 and deck.origin == "local"


def test_a_hook_that_sets_origin_mid_call_is_refused(deck):
    shape = deck.slide(0).shapes[0].id
    seen = []

    class Index:
        def __index__(self):
            try:
                deck.origin = "agent"
            except RuntimeError as error:
                seen.append(str(error))
            return 5

    deck.move_shape(0, shape, Index(), 6)
    assert seen == ["Already borrowed"]
    assert deck.origin == "local"


@pytest.mark.parametrize("call, message", [
    (lambda d: d.slide(), "Presentation.slide() missing 1 required positional argument: 'slide'"),
    (lambda d: d.add_comment(0, "x"), "Presentation.add_comment() missing 2 required keyword arguments: 'author' and 'created'"),
    (lambda d: d.add_text_box(0, 1, 2, 3, 4), "Presentation.add_text_box() takes 1 positional arguments but 5 were given"),
    (lambda d: d.slide(0, slide=0), "Presentation.slide() got multiple values for argument 'slide'"),
    (lambda d: d.slide(slide=0, x=1), "Presentation.slide() got an unexpected keyword argument 'x'"),
])
def test_extraction_errors(deck, call, message):
    with pytest.raises(TypeError) as info:
        call(deck)
    assert str(info.value) == message


def test_conversion_errors_carry_the_note(deck):
    story = deck.slide(0).shapes[0].stories[0].id
    with pytest.raises(TypeError) as info:
        deck.insert_text(story, 1.0, "x")
    assert info.value.__notes__ == ["while processing 'index'"]
    with pytest.raises(TypeError) as info:
        deck.add_text_box(0, x=0, y=0, width=1, height=1, text=None)
    assert str(info.value) == "'None' is not an instance of 'str'"
    assert info.value.__notes__ == ["while processing 'text'"]


def test_dropping_on_another_thread_leaks_and_reports():
    import sys

    reports = []
    previous = sys.unraisablehook
    sys.unraisablehook = lambda report: reports.append(str(report.exc_value))
    try:
        box = [Presentation.open(one_slide(text_box("x")))]
        worker = threading.Thread(target=box.clear)
        worker.start()
        worker.join()
    finally:
        sys.unraisablehook = previous
    assert reports == ["_velmora_pptx::PyPresentation is unsendable, but is being dropped on another thread"]

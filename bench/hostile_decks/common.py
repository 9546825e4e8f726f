"""What the hostile cases share: the registry of cases and the decks they start from."""
import io
import zipfile
from dataclasses import dataclass
from typing import Any, Callable


@dataclass
class Case:
    name: str
    build: Callable[[int], Any]  # n -> the input the operation takes
    run: Callable[[Any], Any]  # the timed operation
    sizes: tuple[int, int]  # n and 2n (or two depths)
    inflated: Callable[[Any], int] | None = None  # bytes of XML or update a sender controls
    repeat: int = 3


CASES: list[Case] = []


def case(**fields) -> Case:
    CASES.append(Case(**fields))
    return CASES[-1]


def one_slide_deck(add) -> bytes:
    """A one-slide deck (blank layout) that python-pptx writes after `add(slide)`."""
    from pptx import Presentation as Writer

    deck = Writer()
    add(deck.slides.add_slide(deck.slide_layouts[6]))
    out = io.BytesIO()
    deck.save(out)
    return out.getvalue()


def rewrite_parts(data: bytes, edits) -> bytes:
    """The deck with `edits[name](text)` applied to each named part."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            body = source.read(item.filename)
            if item.filename in edits:
                body = edits[item.filename](body.decode()).encode()
            target.writestr(item, body)
    return out.getvalue()

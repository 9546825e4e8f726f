"""Hostile cases of opening a deck and of applying a peer's update."""
from dataclasses import dataclass
from functools import lru_cache

from common import case, one_slide_deck, rewrite_parts

SLIDE = "ppt/slides/slide1.xml"


@dataclass
class Deck:
    data: bytes  # the PPTX bytes
    xml: int  # bytes of slide XML the sender wrote


@lru_cache(maxsize=1)
def _base() -> bytes:
    """A one-slide deck holding one text box of the text "x"."""
    def add(slide):
        slide.shapes.add_textbox(0, 0, 914400, 457200).text_frame.text = "x"

    return one_slide_deck(add)


def _with_slide(edit) -> Deck:
    """The base deck with its slide's XML replaced by edit(xml)."""
    sizes = []

    def measured(xml):
        edited = edit(xml)
        sizes.append(len(edited.encode()))
        return edited

    return Deck(rewrite_parts(_base(), {SLIDE: measured}), sizes[0])


def _paragraph(body: str) -> Deck:
    """The text box's one paragraph made of `body`."""
    return _with_slide(lambda xml: xml.replace("<a:p><a:r><a:t>x</a:t></a:r></a:p>", f"<a:p>{body}</a:p>"))


def _in_tree(content: str) -> Deck:
    """`content` added at the end of the slide's shape tree."""
    return _with_slide(lambda xml: xml.replace("</p:spTree>", content + "</p:spTree>"))


def _open(deck: Deck):
    from _velmora_pptx import Presentation

    return Presentation.open(deck.data)


def _refused(expected: str):
    """Opens a deck that must be refused with a message naming `expected`."""
    def run(deck: Deck):
        try:
            _open(deck)
        except Exception as error:  # the refusal is the answer
            if expected not in str(error):
                raise
            return
        raise AssertionError(f"the deck was not refused ({expected})")
    return run


def alternating_runs(n: int) -> Deck:
    bold = '<a:r><a:rPr lang="en-US" b="1"/><a:t>a</a:t></a:r>'
    plain = '<a:r><a:rPr lang="en-US"/><a:t>b</a:t></a:r>'
    return _paragraph((bold + plain) * (n // 2))


case(name="open: alternating bold runs", build=alternating_runs, run=_open, sizes=(20_000, 40_000))


def many_attributes(n: int) -> Deck:
    attributes = " ".join(f'a{i}="1"' for i in range(n))
    return _in_tree(f"<p:x {attributes}/>")


# Under the default cap the element is refused at its 1,025th attribute; with
# the caps raised every name is checked against the others.
case(name="open: attributes of one element, refused", build=many_attributes, run=_refused("attributesPerElement"),
     sizes=(1_000_000, 2_000_000), inflated=lambda d: d.xml)


def _open_with_attribute_caps(deck: Deck):
    from _velmora_pptx import Presentation

    caps = {"max_attributes_per_element": 4_000_000, "max_attribute_bytes": 1 << 26}
    return Presentation.open(deck.data, limits=caps)


case(name="open: attributes of one element, caps raised", build=many_attributes, run=_open_with_attribute_caps,
     sizes=(1_000_000, 2_000_000), inflated=lambda d: d.xml, repeat=1)

case(name="open: empty elements", build=lambda n: _in_tree("<a/>" * n), run=_open, sizes=(1_950_000, 3_900_000),
     inflated=lambda d: d.xml, repeat=1)

case(name="open: character references", build=lambda n: _in_tree("<p:x>" + "&amp;" * n + "</p:x>"), run=_open,
     sizes=(1_950_000, 3_900_000), inflated=lambda d: d.xml, repeat=1)

# The shape of bench/hostile_packages.cpp.
_SHAPE = '<p:sp><p:nvSpPr><p:cNvPr id="2" name="s"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>'

# Both sizes pass the shape cap (100,000), so both are refused.
case(name="open: shapes past the cap, refused", build=lambda n: _in_tree(_SHAPE * n), run=_refused("shapes"),
     sizes=(100_001, 200_002), inflated=lambda d: d.xml, repeat=1)


def _var(value: int) -> bytes:
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def deletion_ranges(n: int) -> bytes:
    """An update of no blocks whose delete set names one range for each of n writers the deck has not seen."""
    ranges = b"".join(_var(1000 + i) + _var(1) + _var(0) + _var(1) for i in range(n))
    return _var(0) + _var(n) + ranges


@dataclass
class PeerUpdate:
    presentation: object
    update: bytes


def _peer_update(n: int) -> PeerUpdate:
    from _velmora_pptx import Presentation

    return PeerUpdate(Presentation.open_collaborative(_base(), client_id=5), deletion_ranges(n))


case(name="apply_update: delete set of many ranges", build=_peer_update,
     run=lambda p: p.presentation.apply_update(p.update), sizes=(500_000, 1_000_000),
     inflated=lambda p: len(p.update), repeat=1)

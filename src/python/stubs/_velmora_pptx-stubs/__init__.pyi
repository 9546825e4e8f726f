"""Type hints for the Velmora presentation engine.

Every value object is an immutable copy taken when it was read; it holds no
reference to the deck and may be read on any thread. A `Presentation` serves
only the thread that opened it. Positions and sizes are English Metric Units
(914400 to the inch); text offsets count UTF-16 code units, and every
paragraph ends with a mark that occupies one of them.
"""

import os
from typing import Final, final

__all__ = [
    "__version__",
    "Presentation", "Deck", "Slide", "Shape", "Story", "Paragraph", "TextRun", "Rect", "Stroke", "Media",
    "DisplayList", "Png", "SlideEdit", "ShapeEdit", "TransformEdit", "FillEdit", "StrokeEdit", "AdjustEdit",
    "TextEdit", "Comment", "CommentEdit",
    "PptxError", "StaleProposalError", "ExportError",
    "ParseError", "RangeError", "RenderError", "InvalidUpdateError", "CollaborativeStateError",
    "NotCollaborativeError",
    "MAX_COLLABORATION_BYTES",
]

__version__: Final[str]
MAX_COLLABORATION_BYTES: Final[int]
"""The largest update `Presentation.apply_update` accepts (64 MiB)."""

_Path = str | os.PathLike[str]
_SlideArgument = str | int
"""A slide ID such as "slide:0:256", or a non-negative index into the slide order."""

@final
class TextRun:
    """One styled run of text inside a paragraph."""
    @property
    def text(self) -> str: ...
    @property
    def bold(self) -> bool | None: ...
    @property
    def italic(self) -> bool | None: ...
    @property
    def font_size(self) -> float | None:
        """In points; None when the run does not set it."""
    @property
    def color(self) -> str | None: ...
    @property
    def font_family(self) -> str | None: ...
    @property
    def underline(self) -> str | None: ...

@final
class Paragraph:
    @property
    def id(self) -> str: ...
    @property
    def alignment(self) -> str | None: ...
    @property
    def level(self) -> int: ...
    @property
    def runs(self) -> list[TextRun]: ...
    @property
    def text(self) -> str: ...

@final
class Story:
    """One editable text flow. Text offsets are UTF-16 code units, and every
    paragraph ends with a pilcrow that occupies one of them."""
    @property
    def id(self) -> str:
        """The ID the text edits of `Presentation` take."""
    @property
    def length(self) -> int:
        """UTF-16 units, one per paragraph mark included."""
    @property
    def paragraphs(self) -> list[Paragraph]: ...
    @property
    def text(self) -> str:
        """The paragraphs' texts joined with line feeds."""

@final
class Shape:
    @property
    def id(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def kind(self) -> str:
        """"shape", "picture", "graphicFrame" or "group"."""
    @property
    def x(self) -> int: ...
    @property
    def y(self) -> int: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def rotation(self) -> float:
        """Degrees, clockwise."""
    @property
    def flip_h(self) -> bool: ...
    @property
    def flip_v(self) -> bool: ...
    @property
    def geometry(self) -> str:
        """The preset name, such as "rect" or "roundRect"."""
    @property
    def adjustments(self) -> dict[str, float]:
        """Guide name to fraction, in name order; empty when the shape has none."""
    @property
    def fill_color(self) -> str | None:
        """The resolved fill colour as "#RRGGBB"."""
    @property
    def outline_color(self) -> str | None: ...
    @property
    def placeholder(self) -> str | None:
        """The placeholder type of a placeholder shape."""
    @property
    def media_path(self) -> str | None:
        """The part path of a picture's media."""
    @property
    def stories(self) -> list[Story]: ...
    @property
    def children(self) -> list[Shape]:
        """The shapes of a group."""
    @property
    def text(self) -> str: ...

@final
class Slide:
    def __len__(self) -> int:
        """The number of top-level shapes."""
    @property
    def id(self) -> str: ...
    @property
    def index(self) -> int: ...
    @property
    def name(self) -> str | None: ...
    @property
    def layout(self) -> str | None:
        """The slide's layout part path."""
    @property
    def part_path(self) -> str | None:
        """The source part; None for a slide inserted after opening."""
    @property
    def shapes(self) -> list[Shape]: ...
    @property
    def text(self) -> str:
        """The non-empty texts of the top-level shapes, joined with line feeds."""

@final
class Deck:
    """The whole deck as plain data, as of one moment."""
    def __len__(self) -> int: ...
    @property
    def width_emu(self) -> int: ...
    @property
    def height_emu(self) -> int: ...
    @property
    def slides(self) -> list[Slide]: ...

@final
class Rect:
    """A shape's box in English Metric Units."""
    @property
    def x(self) -> int: ...
    @property
    def y(self) -> int: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...

@final
class Stroke:
    @property
    def color(self) -> str | None: ...
    @property
    def width_pt(self) -> float | None: ...

@final
class Media:
    """One embedded binary part, such as a slide's image."""
    def __len__(self) -> int: ...
    @property
    def path(self) -> str: ...
    @property
    def content_type(self) -> str: ...
    @property
    def bytes(self) -> bytes: ...
    def write(self, path: _Path) -> None: ...

@final
class DisplayList:
    """A laid-out slide as the renderer's display list, for hosts that paint it
    themselves; [`PyPresentation::render_png`] rasterizes it here instead."""
    def __len__(self) -> int: ...
    @property
    def width(self) -> float: ...
    @property
    def height(self) -> float: ...
    @property
    def contract_version(self) -> int: ...
    @property
    def json(self) -> str: ...
    def to_dict(self) -> dict[str, object]: ...
    def write(self, path: _Path) -> None: ...

@final
class Png:
    """One rasterized slide."""
    def __len__(self) -> int: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def skipped_images(self) -> int:
        """Pictures the backend could not draw: bytes missing from the package,
        undecodable, or past its budget."""
    @property
    def bytes(self) -> bytes: ...
    def write(self, path: _Path) -> None: ...

@final
class Comment:
    @property
    def id(self) -> str: ...
    @property
    def slide_id(self) -> str: ...
    @property
    def author(self) -> str: ...
    @property
    def initials(self) -> str: ...
    @property
    def text(self) -> str: ...
    @property
    def created(self) -> str | None: ...
    @property
    def x(self) -> int: ...
    @property
    def y(self) -> int: ...
    @property
    def parent_id(self) -> str | None:
        """The thread's first comment, for a reply."""
    @property
    def resolved(self) -> bool: ...

@final
class SlideEdit:
    """Where a slide moved. A missing index means the slide did not exist on that
    side of the edit."""
    @property
    def slide_id(self) -> str: ...
    @property
    def from_index(self) -> int | None: ...
    @property
    def to_index(self) -> int | None: ...

@final
class ShapeEdit:
    @property
    def slide_id(self) -> str: ...
    @property
    def shape_id(self) -> str: ...
    @property
    def index(self) -> int:
        """The shape's position among the slide's top-level shapes."""

@final
class TransformEdit:
    @property
    def slide_id(self) -> str: ...
    @property
    def shape_id(self) -> str: ...
    @property
    def before(self) -> Rect: ...
    @property
    def after(self) -> Rect: ...

@final
class FillEdit:
    @property
    def slide_id(self) -> str: ...
    @property
    def shape_id(self) -> str: ...
    @property
    def before(self) -> str | None: ...
    @property
    def after(self) -> str | None: ...

@final
class StrokeEdit:
    @property
    def slide_id(self) -> str: ...
    @property
    def shape_id(self) -> str: ...
    @property
    def before(self) -> Stroke | None: ...
    @property
    def after(self) -> Stroke | None: ...

@final
class AdjustEdit:
    """Adjustments the engine clamped into their guide's legal range."""
    @property
    def slide_id(self) -> str: ...
    @property
    def shape_id(self) -> str: ...
    @property
    def before(self) -> dict[str, float]: ...
    @property
    def after(self) -> dict[str, float]: ...

@final
class TextEdit:
    """The affected range, in UTF-16 code units, and the text that occupied it."""
    def __len__(self) -> int: ...
    @property
    def story_id(self) -> str: ...
    @property
    def start(self) -> int: ...
    @property
    def end(self) -> int: ...
    @property
    def text(self) -> str: ...

@final
class CommentEdit:
    @property
    def comment_id(self) -> str: ...
    @property
    def slide_id(self) -> str: ...
    @property
    def parent_id(self) -> str | None: ...
    @property
    def resolved(self) -> bool: ...

@final
class Presentation:
    """An open deck. Serves only the thread that opened it."""
    @staticmethod
    def open(data: bytes, *, limits: dict[str, int] | None = None) -> Presentation:
        """Open PPTX bytes. `limits` overrides parse limits such as max_shapes."""
    @staticmethod
    def open_path(path: _Path, *, limits: dict[str, int] | None = None) -> Presentation: ...
    @staticmethod
    def open_collaborative(
        data: bytes, *, client_id: int | None = None, limits: dict[str, int] | None = None
    ) -> Presentation:
        """Open a replica with a generated ID unless `client_id` is supplied."""
    @property
    def client_id(self) -> int: ...
    @property
    def is_collaborative(self) -> bool:
        """Whether this deck was opened with `open_collaborative`. Only then does
        it carry a client ID peers can converge against."""
    @property
    def is_edited(self) -> bool:
        """Whether the engine has accepted an edit since the deck was opened."""
    @property
    def author(self) -> str: ...
    @author.setter
    def author(self, value: str) -> None: ...
    @property
    def origin(self) -> str:
        """One of local, agent, remote, or system. Only local edits enter the
        local undo stack."""
    @origin.setter
    def origin(self, value: str) -> None: ...
    @property
    def slide_count(self) -> int: ...
    @property
    def slide_ids(self) -> list[str]: ...
    @property
    def width_emu(self) -> int: ...
    @property
    def height_emu(self) -> int: ...
    @property
    def layouts(self) -> list[str]:
        """Layout part paths, as `insert_slide` expects them."""
    @property
    def comment_flavor(self) -> str:
        """"legacy" or "modern"; only modern decks carry replies and status."""
    @property
    def can_undo(self) -> bool: ...
    @property
    def can_redo(self) -> bool: ...
    def __len__(self) -> int: ...
    def __getitem__(self, slide: _SlideArgument, /) -> Slide: ...
    def snapshot(self) -> Deck: ...
    def slide(self, slide: _SlideArgument) -> Slide: ...
    def story(self, story_id: str) -> Story: ...
    def media(self) -> list[Media]:
        """The media parts of the source package."""
    def insert_slide(self, index: int, *, layout: str | None = None) -> SlideEdit: ...
    def delete_slide(self, slide: _SlideArgument) -> SlideEdit: ...
    def move_slide(self, slide: _SlideArgument, index: int) -> SlideEdit: ...
    def add_text_box(
        self,
        slide: _SlideArgument,
        *,
        x: int,
        y: int,
        width: int,
        height: int,
        text: str = ...,
        name: str | None = None,
        bold: bool | None = None,
        italic: bool | None = None,
        font_size: float | None = None,
        color: str | None = None,
        font_family: str | None = None,
        underline: str | None = None,
    ) -> ShapeEdit: ...
    def add_shape(
        self,
        slide: _SlideArgument,
        geometry: str,
        *,
        x: int,
        y: int,
        width: int,
        height: int,
        fill: str | None = None,
        name: str | None = None,
    ) -> ShapeEdit: ...
    def set_shape_fill(self, slide: _SlideArgument, shape_id: str, color: str | None) -> FillEdit:
        """`None` clears the fill."""
    def set_shape_stroke(
        self, slide: _SlideArgument, shape_id: str, *, color: str | None = None, width_pt: float | None = None
    ) -> StrokeEdit:
        """Omitting both arguments clears the outline."""
    def set_shape_adjust(self, slide: _SlideArgument, shape_id: str, adjustments: dict[str, float]) -> AdjustEdit: ...
    def remove_shape(self, slide: _SlideArgument, shape_id: str) -> ShapeEdit: ...
    def move_shape(self, slide: _SlideArgument, shape_id: str, x: int, y: int) -> TransformEdit: ...
    def resize_shape(self, slide: _SlideArgument, shape_id: str, width: int, height: int) -> TransformEdit: ...
    def set_shape_rect(
        self, slide: _SlideArgument, shape_id: str, x: int, y: int, width: int, height: int
    ) -> TransformEdit: ...
    def insert_text(
        self,
        story_id: str,
        index: int,
        text: str,
        *,
        bold: bool | None = None,
        italic: bool | None = None,
        font_size: float | None = None,
        color: str | None = None,
        font_family: str | None = None,
        underline: str | None = None,
    ) -> TextEdit:
        """`index` is a UTF-16 offset into the story."""
    def delete_text(self, story_id: str, start: int, end: int) -> TextEdit: ...
    def format_text(
        self,
        story_id: str,
        start: int,
        end: int,
        *,
        bold: bool | None = None,
        italic: bool | None = None,
        font_size: float | None = None,
        color: str | None = None,
        font_family: str | None = None,
        underline: str | None = None,
    ) -> TextEdit: ...
    def add_comment(
        self, slide: _SlideArgument, text: str, *, author: str, initials: str = "", created: str, x: int = 0, y: int = 0
    ) -> CommentEdit: ...
    def reply_to_comment(
        self, comment_id: str, text: str, *, author: str, initials: str = "", created: str
    ) -> CommentEdit: ...
    def set_comment_status(self, comment_id: str, resolved: bool = True) -> CommentEdit: ...
    def remove_comment(self, comment_id: str) -> CommentEdit: ...
    def comments(self) -> list[Comment]: ...
    def set_comment_flavor(self, flavor: str) -> str: ...
    def insert_paragraph_break(self, story_id: str, index: int) -> TextEdit: ...
    def save(self) -> bytes: ...
    def save_path(self, path: _Path) -> None: ...
    def state_vector(self) -> bytes:
        """This replica's state vector, to hand a peer so it can compute a diff."""
    def state_as_update(self) -> bytes:
        """The whole document as one update, for a peer joining from nothing."""
    def diff(self, state_vector: bytes) -> bytes:
        """The update carrying everything the peer's state vector is missing."""
    def apply_update(self, update: bytes) -> Deck: ...
    def version(self) -> str:
        """The session-scoped version token of the committed deck state."""
    def undo(self) -> bool: ...
    def redo(self) -> bool: ...
    def add_undo_barrier(self) -> None:
        """Close the current undo step so the next edit starts a new one."""

class PptxError(Exception):
    """Base class for every error raised by the engine."""

class StaleProposalError(PptxError):
    """Proposal targets changed before acceptance."""
    targets: list[str]

class ExportError(PptxError):
    """The engine refused a structured export's options or content."""

class ParseError(PptxError):
    """The presentation could not be read."""

class RangeError(PptxError):
    """A slide, shape, or text index was out of bounds."""

class RenderError(PptxError):
    """Layout failed or exceeded a resource limit."""

class InvalidUpdateError(PptxError):
    """A peer sent an invalid collaboration update."""

class CollaborativeStateError(PptxError):
    """The local collaborative state is invalid."""

class NotCollaborativeError(PptxError):
    """The operation requires a collaborative presentation."""

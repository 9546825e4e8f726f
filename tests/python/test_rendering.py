"""Fonts, display lists and PNG renders of a slide."""
import base64
import io
import json
import struct
import threading
import zlib

import pytest

from _velmora_pptx import DisplayList, Png, PptxError, Presentation, RenderError
from conftest import corpus_bytes, one_slide, text_box

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


@pytest.fixture
def blank():
    return Presentation.open(corpus_bytes("sld-blank.pptx"))


@pytest.fixture
def texted():
    return Presentation.open(one_slide(text_box("Hello")))


def dejavu():
    with open(DEJAVU, "rb") as face:
        return face.read()


def png_chunks(data):
    """(type, payload) of every chunk, checking each CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at = [], 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, payload = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + payload)
        chunks.append((kind.decode(), payload))
        at += 12 + length
    return chunks


def test_render_slide_gives_the_display_list_of_the_slide(blank):
    listed = blank.render_slide(0)
    assert isinstance(listed, DisplayList)
    assert (listed.width, listed.height, listed.contract_version) == (960.0, 720.0, 2)
    assert listed.json.startswith('{"contractVersion":2,"width":960.0,"height":720.0,')
    assert listed.to_dict() == json.loads(listed.json)
    assert blank.render_slide(blank.slide_ids[0]).json == listed.json


def test_render_png_is_a_deterministic_rgba_png_of_the_slide_size(blank):
    png = blank.render_png(0)
    assert isinstance(png, Png) and (png.width, png.height, png.skipped_images) == (960, 720, 0)
    chunks = png_chunks(png.bytes)
    assert [kind for kind, _ in chunks] == ["IHDR", "IDAT", "IEND"]
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    assert (width, height, depth, colour) == (960, 720, 8, 6)
    assert blank.render_png(0).bytes == png.bytes


@pytest.mark.parametrize("scale, size", [(0.5, (480, 360)), (0.001, (1, 1)), (1.5, (1440, 1080))])
def test_the_canvas_is_the_slide_size_times_the_scale_rounded_up(blank, scale, size):
    png = blank.render_png(0, scale=scale)
    assert (png.width, png.height) == size
    from PIL import Image

    assert Image.open(io.BytesIO(png.bytes)).size == size


@pytest.mark.parametrize("background", ["slide", "transparent", "#FF0000"])
def test_each_background_form_renders(texted, background):
    texted.register_font("DejaVu Sans", dejavu())
    from PIL import Image

    image = Image.open(io.BytesIO(texted.render_png(0, background=background).bytes))
    assert image.mode == "RGBA" and image.size == (960, 720)


def test_a_colour_the_painter_cannot_read_is_its_failure(blank):
    with pytest.raises(PptxError, match="^bad color: #zz$"):
        blank.render_png(0, background="#zz")


@pytest.mark.parametrize("background", ["", "Slide", "white", "none", "rgb(0,0,0)"])
def test_a_background_of_another_form_is_refused_naming_it(blank, background):
    with pytest.raises(PptxError) as raised:
        blank.render_png(0, background=background)
    assert type(raised.value) is PptxError
    assert f'"{background}"' in str(raised.value) and '"transparent"' in str(raised.value)


@pytest.mark.parametrize("scale, message", [
    (float("nan"), "render scale must be a finite number above 0, not nan"),
    (0.0, "render scale must be a finite number above 0, not 0"),
    (-1.0, "render scale must be a finite number above 0, not -1"),
    (float("inf"), "render scale must be a finite number above 0, not inf"),
    (1e39, "render scale must be a finite number above 0, not 1e+39"),
    (20.0, "render canvas of 19200 x 14400 pixels at scale 20 exceeds 16384 pixels a side"),
    (5.0, "render canvas of 4800 x 3600 pixels at scale 5 exceeds 16777216 pixels in all"),
])
def test_scales_past_the_caps_are_refused_before_painting(blank, scale, message):
    with pytest.raises(PptxError) as raised:
        blank.render_png(0, scale=scale)
    assert type(raised.value) is PptxError and str(raised.value) == message


def test_text_needs_a_registered_font(texted):
    with pytest.raises(RenderError, match="^no font has been registered for slide text$"):
        texted.render_png(0)
    with pytest.raises(RenderError, match="^no font has been registered for slide text$"):
        texted.render_slide(0)
    assert texted.register_font("DejaVu Sans", dejavu()) is None
    text_box = [item for item in texted.render_slide(0).to_dict()["primitives"] if item["kind"] == "textBox"]
    runs = [run for line in text_box[0]["lines"] for run in line["runs"]]
    assert [(run["text"], run["fontId"], len(run["glyphs"])) for run in runs] == [("Hello", 0, 5)]
    assert texted.render_png(0).width == 960


@pytest.mark.parametrize("data, message", [
    (bytes(33554433), "render resource limit exceeded: font exceeds 33554432 bytes"),
    (b"not a font", "font error: "),
], ids=["oversized", "not a font"])
def test_a_face_the_store_refuses_raises_render_error(texted, data, message):
    with pytest.raises(RenderError) as raised:
        texted.register_font("Broken", data)
    assert str(raised.value).startswith(message)
    with pytest.raises(RenderError, match="no font has been registered"):
        texted.render_png(0)


@pytest.mark.parametrize("call, kwargs, error", [
    ("register_font", {"family": "X", "data": "text"}, TypeError),
    ("register_font", {"family": 1, "data": b""}, TypeError),
    ("register_font", {"family": "X", "data": b"", "bold": "yes"}, TypeError),
    ("render_png", {"slide": 0, "scale": "1"}, TypeError),
    ("render_png", {"slide": 0, "background": None}, TypeError),
    ("render_png", {"slide": 3}, IndexError),
    ("render_slide", {"slide": "no-such-slide"}, KeyError),
])
def test_arguments_are_checked(blank, call, kwargs, error):
    with pytest.raises(error):
        getattr(blank, call)(**kwargs)


def test_rendering_leaves_the_deck_unedited(texted):
    texted.register_font("DejaVu Sans", dejavu())
    before = texted.version()
    texted.render_png(0)
    texted.render_slide(0)
    assert texted.version() == before and not texted.is_edited


def test_render_from_another_thread_is_refused(blank):
    errors = []

    def render():
        try:
            blank.render_png(0)
        except BaseException as error:  # the internal-failure exception is not an Exception
            errors.append(error)

    worker = threading.Thread(target=render)
    worker.start()
    worker.join()
    assert len(errors) == 1 and not isinstance(errors[0], PptxError)


def labelled_chart(shapes):
    """A column chart of three points, each labelled with its value in 300
    digits, over categories holding a character outside the Basic
    Multilingual Plane."""
    from pptx.chart.data import CategoryChartData
    from pptx.enum.chart import XL_CHART_TYPE

    data = CategoryChartData()
    data.categories = ["x\U0001D400y", "\U0001D400", "z"]
    data.add_series("S", [1, 22, 333])
    chart = shapes.add_chart(XL_CHART_TYPE.COLUMN_CLUSTERED, 0, 0, 9144000, 6858000, data).chart
    chart.plots[0].has_data_labels = True
    labels = chart.plots[0].data_labels
    labels.number_format = "0" * 300
    labels.number_format_is_linked = False
    labels.show_value = True


def utf16_starts(text):
    """The UTF-16 offset of each character of the text."""
    starts, at = [], 0
    for character in text:
        starts.append(at)
        at += 2 if ord(character) > 0xFFFF else 1
    return starts, at


def test_chart_labels_place_their_glyphs_at_utf16_offsets():
    deck = Presentation.open(one_slide(labelled_chart))
    deck.register_font("Calibri", dejavu())
    chart = json.loads(deck.render_slide(0).json)["primitives"][0]
    lines = {}
    for item in chart["primitives"]:
        if item["kind"] == "textBox":
            text = "".join(run["text"] for run in item["paragraphs"][0]["runs"])
            lines[text] = item["lines"][0]
    values = [str(v).zfill(300) for v in (1, 22, 333)]
    assert set(values + ["x\U0001D400y", "\U0001D400", "z"]) <= set(lines)
    for text, line in lines.items():
        starts, length = utf16_starts(text)
        assert (line["start"], line["end"]) == (0, length)
        [run] = line["runs"]
        assert (run["start"], run["end"]) == (0, length)
        assert [glyph["cluster"] for glyph in run["glyphs"]] == starts, text


def solid_png(colour):
    from PIL import Image

    out = io.BytesIO()
    Image.new("RGB", (8, 8), colour).save(out, "PNG")
    return out.getvalue()


class UpdateReader:
    """Reads the byte form of a collaboration update."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def byte(self):
        self.at += 1
        return self.data[self.at - 1]

    def number(self):
        value, shift = 0, 0
        while True:
            byte = self.byte()
            value, shift = value | (byte & 0x7F) << shift, shift + 7
            if not byte & 0x80:
                return value

    def text(self):
        size = self.number()
        self.at += size
        return self.data[self.at - size:self.at].decode("utf-8", "surrogatepass")

    def value(self):
        tag = self.byte()
        if tag == 125:
            while self.byte() & 0x80:
                pass
        elif tag in (122, 123, 124):
            self.at += 4 if tag == 124 else 8
        elif tag in (116, 119):
            self.text()
        elif tag == 117:
            for _ in range(self.number()):
                self.value()
        elif tag == 118:
            for _ in range(self.number()):
                self.text()
                self.value()


def keyed_items(update):
    """The id (client, clock) of every map entry the update names its parent
    for, keyed by (parent, key): the parent a root name or an item id."""
    reader, items = UpdateReader(update), {}
    for _ in range(reader.number()):
        blocks, client, clock = reader.number(), reader.number(), reader.number()
        for _ in range(blocks):
            info = reader.byte()
            if info in (0, 10):
                clock += reader.number()
                continue
            parent = key = None
            for bit in (0x80, 0x40):
                if info & bit:
                    reader.number(), reader.number()
            if not info & 0xC0:
                parent = reader.text() if reader.number() == 1 else (reader.number(), reader.number())
                key = reader.text() if info & 0x20 else None
            kind, length = info & 0x0F, 1
            if kind in (1, 2, 8):
                length = reader.number()
                for _ in range(length if kind != 1 else 0):
                    reader.text() if kind == 2 else reader.value()
            elif kind in (3, 5):
                reader.text()
            elif kind == 4:
                length = len(reader.text().encode("utf-16-le", "surrogatepass")) // 2
            elif kind == 6:
                reader.text(), reader.text()
            elif kind == 7:
                if reader.byte() == 3:
                    reader.text()
            elif kind == 9:
                reader.text(), reader.value()
            if key is not None:
                items[(parent, key)] = (client, clock)
            clock += length
    return items


def var_uint(n):
    out = bytearray()
    while True:
        byte, n = n & 0x7F, n >> 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def var_text(text):
    data = text.encode()
    return var_uint(len(data)) + data


def entries_update(client, parent, entries, deleted):
    """A peer's first update: string entries set in the map nested in item
    `parent`, and the item `deleted` removed."""
    blocks = [bytes([0x20 | 8]) + var_uint(0) + var_uint(parent[0]) + var_uint(parent[1]) + var_text(key) +
              var_uint(1) + bytes([119]) + var_text(value) for key, value in entries.items()]
    return (var_uint(1) + var_uint(len(blocks)) + var_uint(client) + var_uint(0) + b"".join(blocks) +
            var_uint(1) + var_uint(deleted[0]) + var_uint(1) + var_uint(deleted[1]) + var_uint(1))


def grouped_picture(shapes):
    group = shapes.add_group_shape()
    group.shapes.add_picture(io.BytesIO(solid_png("blue")), 914400, 914400, 1828800, 1828800)


def test_a_pending_picture_inside_a_group_is_drawn():
    # A peer turns the grouped picture into one whose image is not in the
    # package yet: the render draws its pending bytes where it stands.
    from PIL import Image

    replica = Presentation.open_collaborative(one_slide(grouped_picture), client_id=1)
    picture = next(s for s in replica.slide(0).shapes if s.kind == "group").children[0]
    items = keyed_items(replica.state_as_update())
    record = items[("pptx:shapes", picture.id)]
    replica.apply_update(entries_update(2, record, {
        "pendingMediaBase64": base64.b64encode(solid_png("red")).decode(), "pendingMediaContentType": "image/png",
    }, deleted=items[(record, "mediaPartPath")]))
    child = next(s for s in replica.slide(0).shapes if s.kind == "group").children[0]
    assert child.id == picture.id and child.media_path is None

    png = replica.render_png(0)
    image = Image.open(io.BytesIO(png.bytes)).convert("RGB")
    centre = ((picture.x + picture.width // 2) * image.width // replica.width_emu,
              (picture.y + picture.height // 2) * image.height // replica.height_emu)
    assert png.skipped_images == 0
    assert image.getpixel(centre) == (255, 0, 0)


def marker_only_line_chart(shapes):
    """A line chart of three points whose one series hides its line and
    fills its circle markers red."""
    from pptx.chart.data import CategoryChartData
    from pptx.dml.color import RGBColor
    from pptx.enum.chart import XL_CHART_TYPE, XL_MARKER_STYLE

    data = CategoryChartData()
    data.categories = ["A", "B", "C"]
    data.add_series("Share", [1, 3, 2])
    chart = shapes.add_chart(XL_CHART_TYPE.LINE_MARKERS, 0, 0, 9144000, 6858000, data).chart
    chart.has_legend = True
    series = chart.plots[0].series[0]
    series.format.line.fill.background()
    series.marker.style = XL_MARKER_STYLE.CIRCLE
    series.marker.format.fill.solid()
    series.marker.format.fill.fore_color.rgb = RGBColor(0xFF, 0x00, 0x00)


def test_chart_markers_and_their_legend_swatch_take_the_markers_own_fill():
    deck = Presentation.open(one_slide(marker_only_line_chart))
    deck.register_font("Calibri", dejavu())
    chart = json.loads(deck.render_slide(0).json)["primitives"][0]
    fills = [item["fill"]["color"].upper() for item in chart["primitives"]
             if item.get("fill") and item["fill"].get("kind") == "solid"]
    # Three markers and the legend swatch; nothing in the series' palette colour.
    assert fills.count("#FF0000") == 4
    assert "#4472C4" not in fills

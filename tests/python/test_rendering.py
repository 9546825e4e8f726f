"""Fonts, display lists and PNG renders of a slide."""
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

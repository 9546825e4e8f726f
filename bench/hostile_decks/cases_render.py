"""Hostile cases of exporting and rendering a deck."""
import io
import json
import re
import zipfile

from common import case, one_slide_deck, rewrite_parts

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BIG = json.dumps({"maxBytes": 67108864})


def _module():
    import _velmora_pptx

    return _velmora_pptx


def paragraph_deck(runs_xml: str, relationships: str = "") -> bytes:
    """A text box whose one paragraph holds the given runs."""
    def add(slide):
        slide.shapes.add_textbox(0, 0, 9144000, 4572000).text_frame.text = "PLACEHOLDER"

    def slide(xml):
        return re.sub(r"<a:p>.*?PLACEHOLDER.*?</a:p>", lambda _: f"<a:p>{runs_xml}</a:p>", xml, flags=re.S)

    def rels(xml):
        return xml.replace("</Relationships>", relationships + "</Relationships>")

    return rewrite_parts(one_slide_deck(add), {"ppt/slides/slide1.xml": slide, "ppt/slides/_rels/slide1.xml.rels": rels})


def _run(text: str, properties: str = "", inside: str = "") -> str:
    return f'<a:r><a:rPr lang="en-US"{properties} dirty="0">{inside}</a:rPr><a:t>{text}</a:t></a:r>'


def linked_runs(n: int) -> bytes:
    """n one-letter runs, each a hyperlink of its own relationship."""
    runs = "".join(_run("a", inside=f'<a:hlinkClick r:id="rIdLink{i}"/>') for i in range(n))
    rels = "".join(
        f'<Relationship Id="rIdLink{k}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        f'hyperlink" Target="https://example.com/{k}" TargetMode="External"/>' for k in range(n))
    return paragraph_deck(runs, rels)


def alternating_runs(n: int, lead: str = "") -> bytes:
    """n one-letter runs, bold and plain in turn, after an optional run of `lead`."""
    runs = (_run(lead) if lead else "") + "".join(_run("a", f' b="{i % 2}"') for i in range(n))
    return paragraph_deck(runs)


def spaces_then_runs(n: int) -> bytes:
    """100n spaces, then n one-letter runs bold and plain in turn."""
    return alternating_runs(n, " " * (100 * n))


def structured_export(data: bytes) -> str:
    return _module().export_pptx_structured_json(data, BIG)


def content_of(data: bytes) -> str:
    return json.dumps(json.loads(_module().export_pptx_structured_json(data, BIG))["content"])


# These take milliseconds: the best of more repetitions keeps the ratio clear of noise.
case(name="export: hyperlinked runs in a paragraph", build=linked_runs, run=structured_export,
     sizes=(10_000, 20_000), repeat=7)
case(name="export: alternating runs in a paragraph", build=alternating_runs, run=structured_export,
     sizes=(100_000, 200_000), repeat=5)
case(name="markdown: spaces then runs (pptx)", build=spaces_then_runs,
     run=lambda data: _module().export_pptx_markdown_json(data, BIG), sizes=(10_000, 20_000), repeat=5)
case(name="markdown: spaces then runs (content)", build=lambda n: content_of(spaces_then_runs(n)),
     run=lambda content: _module().render_pptx_markdown_json(content, BIG), sizes=(10_000, 20_000), repeat=5)


# ---- charts and layout: rendered with a font registered ----------------------------------------

def _open_with_font(data: bytes):
    deck = _module().Presentation.open(data)
    with open(FONT, "rb") as face:
        font = face.read()
    for family in ("DejaVu Sans", "Calibri"):
        deck.register_font(family, font)
    return deck


def chart_deck(kind: str, points: int, edit_chart=None) -> bytes:
    """A slide with one chart of `points` categories and one series."""
    from pptx.chart.data import CategoryChartData
    from pptx.enum.chart import XL_CHART_TYPE

    def add(slide):
        data = CategoryChartData()
        data.categories = [f"c{i}" for i in range(points)]
        data.add_series("S", [i + 1 for i in range(points)])
        slide.shapes.add_chart(getattr(XL_CHART_TYPE, kind), 0, 0, 9144000, 6858000, data)

    data = one_slide_deck(add)
    if edit_chart is None:
        return data
    name = next(n for n in zipfile.ZipFile(io.BytesIO(data)).namelist() if re.match(r"ppt/charts/chart\d*\.xml$", n))
    return rewrite_parts(data, {name: edit_chart})


def long_labels(n: int) -> bytes:
    """A bar chart of n points, each labelled with its value in 65,535 digits."""
    code = "0" * 65535
    labels = (f'<c:dLbls><c:numFmt formatCode="{code}" sourceLinked="0"/><c:showLegendKey val="0"/>'
              '<c:showVal val="1"/><c:showCatName val="0"/><c:showSerName val="0"/><c:showPercent val="0"/>'
              '<c:showBubbleSize val="0"/></c:dLbls>')
    return chart_deck("COLUMN_CLUSTERED", n,
                      lambda xml: re.sub(r"(<c:ser>.*?</c:tx>)", lambda m: m.group(1) + labels, xml, count=1,
                                         flags=re.S))


def radar_point_count(count: int) -> bytes:
    """A radar chart whose one series declares `count` points and holds none."""
    def edit(xml):
        xml = re.sub(r"<c:cat>.*?</c:cat>", "", xml, flags=re.S)
        return re.sub(r"<c:numCache>.*?</c:numCache>",
                      f'<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="{count}"/></c:numCache>',
                      xml, flags=re.S)

    return chart_deck("RADAR", 3, edit)


def render_first_slide(deck):
    return deck.render_slide(0)


case(name="chart: data labels of 65,535 digits", build=lambda n: _open_with_font(long_labels(n)),
     run=render_first_slide, sizes=(20, 40), repeat=1)
# A point count without points behind it adds no categories: both sizes draw
# a chart with none.
case(name="chart: radar with a point count, no points",
     build=lambda count: _open_with_font(radar_point_count(count)), run=render_first_slide,
     sizes=(2_147_483_647, 4_294_967_295))
case(name="chart: radar with a point count (png)",
     build=lambda count: _open_with_font(radar_point_count(count)), run=lambda deck: deck.render_png(0),
     sizes=(2_147_483_647, 4_294_967_295), repeat=1)

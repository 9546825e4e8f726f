"""Seeded stand-ins for real-world decks, made with python-pptx and Pillow, for the benchmarks.

Four kinds, each of about the size and slide count of a deck met in use:
    lecture    2.1 MB, 28 slides: bullets in levels, photographs, speaker notes
    report     2.7 MB, 32 slides: tables, column, line and pie charts, photographs
    geometry   1.0 MB, 20 slides: freeform shapes (outlines of many points), a few pictures
    technical  1.9 MB, 36 slides: code listings, spec tables, box-and-connector diagrams, screenshots

and `long_deck(slides)`, their content slides in turn for a deck of any length (240 slides make 14 MB with 8 MB of
XML, 900 slides 53 MB with 31 MB of XML, in about 0.08 s a slide).

The same seed gives the same bytes. Pictures come last and are sized so that the package lands near its target
size (within a few percent). Write them to a folder with
    python3 bench/python/realworld_decks.py OUT_DIR
"""
import io
import math
import random
import re
import sys
import zipfile
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter
from pptx import Presentation as Peer
from pptx.chart.data import CategoryChartData
from pptx.dml.color import RGBColor
from pptx.enum.chart import XL_CHART_TYPE, XL_LEGEND_POSITION
from pptx.enum.shapes import MSO_CONNECTOR, MSO_SHAPE
from pptx.util import Inches, Pt

WORDS = ("the of and a to in is that for it as with was on be by this are from at or an which have not they one "
         "model data system value each result analysis method process time change rate level group sample layer "
         "signal energy market growth cost risk design network memory structure function measure report source "
         "theory field response quarter region customer product service team review plan target budget forecast "
         "protein cell pressure flow heat wave particle surface graph matrix vector kernel query index cache").split()

CODE = ("def {f}(items, limit={n}):\n    total = 0\n    for item in items[:limit]:\n        if item.{a} > {n}:\n"
        "            total += item.{a} * {k}\n    return total\n\n"
        "class {C}:\n    def __init__(self, {a}):\n        self.{a} = {a}\n        self.cache = {{}}\n\n"
        "    def lookup(self, key):\n        return self.cache.get(key, {n})\n")


def words(rng, low, high):
    text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))
    return text[0].upper() + text[1:]


def photo(rng, width, height):
    """A photograph-like picture: a coloured gradient, soft blobs and grain (JPEG)."""
    top = tuple(rng.randrange(256) for _ in range(3))
    bottom = tuple(rng.randrange(256) for _ in range(3))
    gradient = Image.linear_gradient("L").resize((width, height))
    image = Image.composite(Image.new("RGB", (width, height), top), Image.new("RGB", (width, height), bottom),
                            gradient)
    draw = ImageDraw.Draw(image)
    for _ in range(12):
        x, y, r = rng.randrange(width), rng.randrange(height), rng.randrange(width // 12 + 1, width // 3 + 2)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=tuple(rng.randrange(256) for _ in range(3)))
    image = image.filter(ImageFilter.GaussianBlur(width / 60))
    grain = Image.frombytes("RGB", (width, height), rng.randbytes(width * height * 3))
    image = Image.blend(image, grain, 0.12)
    out = io.BytesIO()
    image.save(out, "JPEG", quality=85)
    return out.getvalue()


def screenshot(rng, width, height):
    """A screenshot-like picture: flat panels, rows of text-like marks and one noisy plot (PNG)."""
    image = Image.new("RGB", (width, height), (246, 247, 249))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, width, height // 14), fill=(40, 60, 90))
    draw.rectangle((0, height // 14, width // 5, height), fill=(228, 232, 238))
    for row in range(height // 14 + 8, height - 10, 14):
        x = width // 5 + 12
        while x < width * 0.55:
            w = rng.randrange(6, 40)
            draw.rectangle((x, row, x + w, row + 7), fill=(rng.randrange(20, 120),) * 3)
            x += w + 5
    plot = (int(width * 0.6), height // 6, width - 12, height - 12)
    noise = Image.frombytes("RGB", (plot[2] - plot[0], plot[3] - plot[1]),
                            rng.randbytes((plot[2] - plot[0]) * (plot[3] - plot[1]) * 3))
    image.paste(noise.filter(ImageFilter.BoxBlur(1)), plot[:2])
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def picture_of_size(seed, kind, budget):
    """A picture of `kind` whose encoded size is near `budget` bytes: the area is scaled until it fits."""
    make = photo if kind == "photo" else screenshot
    width, height = 800, 600
    for _ in range(4):
        data = make(random.Random(seed), width, height)
        scale = math.sqrt(budget / len(data))
        if abs(scale - 1) < 0.02:
            break
        width, height = max(64, int(width * scale)), max(48, int(height * scale))
    return data


def restamped(package):
    """The package with every date fixed (its entries', and those of the workbooks embedded for charts, with their
    creation and modification times), so that the same seed gives the same bytes."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(package)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info)
            if info.filename.endswith(".xlsx"):
                data = restamped(data)
            elif info.filename == "docProps/core.xml":
                data = re.sub(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", b"2024-01-01T00:00:00Z", data)
            target.writestr(zipfile.ZipInfo(info.filename, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
    return out.getvalue()


class Builder:
    """One deck: content first (`content`), then pictures on the slots the content left, sized to the target."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.deck = Peer()
        self.slots = []  # (slide, x, y, width, height, kind)

    def slide(self, layout, title):
        slide = self.deck.slides.add_slide(self.deck.slide_layouts[layout])
        if slide.shapes.title is not None:
            slide.shapes.title.text = title
        return slide

    def bullets(self, frame, count, levels=3):
        frame.text = words(self.rng, 5, 12)
        for _ in range(count - 1):
            paragraph = frame.add_paragraph()
            paragraph.text = words(self.rng, 4, 16)
            paragraph.level = self.rng.randrange(levels)
            if self.rng.random() < 0.2:
                run = paragraph.add_run()
                run.text = " " + words(self.rng, 1, 3).lower()
                run.font.bold = True

    def notes(self, slide):
        slide.notes_slide.notes_text_frame.text = " ".join(words(self.rng, 10, 30) + "." for _ in range(3))

    def table(self, slide, rows, cols, x, y, width, height):
        table = slide.shapes.add_table(rows, cols, x, y, width, height).table
        for c in range(cols):
            table.cell(0, c).text = words(self.rng, 1, 2)
        for r in range(1, rows):
            table.cell(r, 0).text = words(self.rng, 1, 3)
            for c in range(1, cols):
                table.cell(r, c).text = f"{self.rng.uniform(0, 1000):,.1f}"

    def chart(self, slide, kind, x, y, width, height):
        data = CategoryChartData()
        count = 4 if kind == XL_CHART_TYPE.PIE else self.rng.randint(5, 10)
        data.categories = [f"Q{i % 4 + 1} {2019 + i // 4}" for i in range(count)]
        for s in range(1 if kind == XL_CHART_TYPE.PIE else self.rng.randint(2, 4)):
            data.add_series(words(self.rng, 1, 2), [round(self.rng.uniform(5, 120), 1) for _ in range(count)])
        chart = slide.shapes.add_chart(kind, x, y, width, height, data).chart
        chart.has_legend = True
        chart.legend.position = XL_LEGEND_POSITION.BOTTOM
        chart.legend.include_in_layout = False

    def freeform(self, slide, cx, cy, radius, points):
        """A closed outline of `points` vertices around (cx, cy): a coastline-like wobbly ring."""
        phases = [self.rng.uniform(0, 2 * math.pi) for _ in range(4)]
        outline = []
        for k in range(points):
            t = 2 * math.pi * k / points
            wobble = 1 + sum(0.12 / (h + 1) * math.sin((h + 2) * t + p) for h, p in enumerate(phases))
            wobble += self.rng.uniform(-0.02, 0.02)
            outline.append((int(cx + radius * wobble * math.cos(t)), int(cy + radius * wobble * math.sin(t))))
        # The freeform builder recomputes its extents for every vertex (quadratic in the vertices), so the shape is
        # built from its bounding box and its path is then written out in the box's own coordinates.
        left, top = min(x for x, _ in outline), min(y for _, y in outline)
        right, bottom = max(x for x, _ in outline), max(y for _, y in outline)
        builder = slide.shapes.build_freeform(left, top)
        builder.add_line_segments([(right, top), (right, bottom), (left, bottom)], close=True)
        shape = builder.convert_to_shape()
        path = shape._element.spPr.custGeom.pathLst.path_lst[0]
        for child in list(path):
            path.remove(child)
        path.add_moveTo(outline[0][0] - left, outline[0][1] - top)
        for x, y in outline[1:]:
            path.add_lnTo(x - left, y - top)
        path.add_close()
        shape.fill.solid()
        shape.fill.fore_color.rgb = RGBColor(*(self.rng.randrange(256) for _ in range(3)))
        shape.line.color.rgb = RGBColor(30, 30, 30)
        return shape

    def finish(self, target_bytes):
        """Fill the picture slots so that the package comes near `target_bytes`."""
        content = len(self.save())
        budget = max(20000, (target_bytes - content) // max(1, len(self.slots)))
        for slide, x, y, width, height, kind in self.slots:
            data = picture_of_size(self.rng.randrange(1 << 30), kind, budget * self.rng.uniform(0.8, 1.2))
            slide.shapes.add_picture(io.BytesIO(data), x, y, width, height)
        return self.save()

    def save(self):
        saved = io.BytesIO()
        self.deck.save(saved)
        return restamped(saved.getvalue())


def lecture_slide(b, n):
    """The lecture's slide n (from 1): a section header every ninth, pictures every third, else bullets; notes."""
    if n % 9 == 1:
        slide = b.slide(2, f"Part {n // 9 + 1}: " + words(b.rng, 2, 4).lower())
    elif n % 3 == 0:
        slide = b.slide(5, words(b.rng, 3, 6))
        if n % 2:  # picture with caption
            b.slots.append((slide, Inches(1.9), Inches(1.6), Inches(6.2), Inches(4.1), "photo"))
            caption = slide.shapes.add_textbox(Inches(1.9), Inches(5.9), Inches(6.2), Inches(0.8)).text_frame
            caption.word_wrap = True
            caption.text = words(b.rng, 10, 20)
        else:  # title only, two pictures
            b.slots.append((slide, Inches(0.5), Inches(1.8), Inches(4.3), Inches(3.2), "photo"))
            b.slots.append((slide, Inches(5.2), Inches(1.8), Inches(4.3), Inches(3.2), "photo"))
    else:
        slide = b.slide(1, words(b.rng, 3, 7))
        b.bullets(slide.placeholders[1].text_frame, b.rng.randint(5, 9))
    b.notes(slide)


def lecture(seed=21):
    b = Builder(seed)
    b.slide(0, "Introduction to " + words(b.rng, 2, 3).lower()).placeholders[1].text = "Lecture 7 · Autumn term"
    for n in range(1, 28):
        lecture_slide(b, n)
    return b.finish(2_100_000)


REPORT_CHARTS = [XL_CHART_TYPE.COLUMN_CLUSTERED, XL_CHART_TYPE.LINE_MARKERS, XL_CHART_TYPE.PIE,
                 XL_CHART_TYPE.BAR_STACKED]


def report_slide(b, n):
    """The report's slide n (from 1): a table, a chart beside bullets, a picture beside bullets, or figure cards
    over a line chart, in turn."""
    slide = b.slide(5, words(b.rng, 3, 6))
    shapes = slide.shapes
    if n % 4 == 1:
        b.table(slide, b.rng.randint(6, 10), b.rng.randint(4, 6), Inches(0.5), Inches(1.5), Inches(9), Inches(4))
    elif n % 4 == 2:
        b.chart(slide, REPORT_CHARTS[(n // 4) % len(REPORT_CHARTS)], Inches(0.5), Inches(1.5), Inches(5.5),
                Inches(4.5))
        box = shapes.add_textbox(Inches(6.2), Inches(1.6), Inches(3.3), Inches(4.3)).text_frame
        box.word_wrap = True
        b.bullets(box, 4, levels=1)
    elif n % 4 == 3:
        b.slots.append((slide, Inches(0.5), Inches(1.5), Inches(4.5), Inches(3.4), "photo"))
        box = shapes.add_textbox(Inches(5.3), Inches(1.5), Inches(4.2), Inches(4.5)).text_frame
        box.word_wrap = True
        b.bullets(box, 6, levels=2)
    else:
        for k in range(3):
            card = shapes.add_shape(MSO_SHAPE.ROUNDED_RECTANGLE, Inches(0.5 + 3.1 * k), Inches(1.8), Inches(2.8),
                                    Inches(2.2))
            card.text_frame.text = f"{b.rng.uniform(1, 99):.1f}%"
            card.text_frame.add_paragraph().text = words(b.rng, 2, 5)
            card.text_frame.paragraphs[0].runs[0].font.size = Pt(32)
        b.chart(slide, XL_CHART_TYPE.LINE, Inches(0.5), Inches(4.2), Inches(9), Inches(2.8))


def report(seed=27):
    b = Builder(seed)
    b.slide(0, "Annual report " + str(2020 + seed % 5)).placeholders[1].text = words(b.rng, 4, 8)
    for n in range(1, 32):
        report_slide(b, n)
    return b.finish(2_700_000)


def geometry_slide(b, n):
    """The custom-geometry deck's slide n (from 1): five to nine outlines, every third with a label; a picture on
    every fifth slide."""
    slide = b.slide(5, words(b.rng, 2, 5))
    for k in range(b.rng.randint(5, 9)):
        radius = Inches(b.rng.uniform(0.4, 1.1))
        shape = b.freeform(slide, Inches(1.3 + 1.1 * k), Inches(2.2 + 2.3 * (k % 2)), radius, b.rng.randint(250, 450))
        if k % 3 == 0:
            shape.text_frame.text = words(b.rng, 1, 2)
    if n % 5 == 0:
        b.slots.append((slide, Inches(7.0), Inches(5.3), Inches(2.6), Inches(1.8), "photo"))


def geometry(seed=33):
    b = Builder(seed)
    b.slide(0, "Regions and outlines").placeholders[1].text = words(b.rng, 3, 6)
    for n in range(1, 20):
        geometry_slide(b, n)
    return b.finish(1_000_000)


def technical_slide(b, n):
    """The technical deck's slide n (from 1): a code listing, a spec table, a box-and-connector diagram or a
    screenshot beside bullets, in turn."""
    slide = b.slide(5, words(b.rng, 3, 6))
    shapes = slide.shapes
    kind = n % 4
    if kind == 0:  # code listing in a monospace box
        box = shapes.add_textbox(Inches(0.5), Inches(1.4), Inches(9), Inches(5.5)).text_frame
        code = CODE.format(f=b.rng.choice(WORDS) + "_total", n=b.rng.randint(2, 99), a=b.rng.choice(WORDS),
                           k=b.rng.randint(2, 9), C=b.rng.choice(WORDS).title() + "Store")
        box.text = code.splitlines()[0]
        for line in code.splitlines()[1:]:
            box.add_paragraph().text = line
        for paragraph in box.paragraphs:
            for run in paragraph.runs:
                run.font.name = "Consolas"
                run.font.size = Pt(12)
    elif kind == 1:  # spec table
        b.table(slide, b.rng.randint(8, 12), 4, Inches(0.5), Inches(1.4), Inches(9), Inches(5))
    elif kind == 2:  # diagram: boxes joined by connectors
        boxes = []
        for k in range(8):
            box = shapes.add_shape(MSO_SHAPE.RECTANGLE if k % 3 else MSO_SHAPE.CAN, Inches(0.4 + 2.4 * (k % 4)),
                                   Inches(1.6 + 2.6 * (k // 4)), Inches(1.8), Inches(1.0))
            box.text_frame.text = b.rng.choice(WORDS) + "-" + b.rng.choice(WORDS)
            boxes.append(box)
        for k in range(10):
            begin, end = b.rng.sample(boxes, 2)
            line = shapes.add_connector(MSO_CONNECTOR.STRAIGHT, 0, 0, 0, 0)
            line.begin_connect(begin, 3)
            line.end_connect(end, 1)
    else:  # screenshot beside notes
        b.slots.append((slide, Inches(0.4), Inches(1.4), Inches(6.2), Inches(4.6), "screenshot"))
        box = shapes.add_textbox(Inches(6.8), Inches(1.4), Inches(2.9), Inches(4.6)).text_frame
        box.word_wrap = True
        b.bullets(box, 5, levels=2)


def technical(seed=39):
    b = Builder(seed)
    b.slide(0, "Architecture of the " + words(b.rng, 1, 2).lower() + " service").placeholders[1].text = "Design review"
    for n in range(1, 36):
        technical_slide(b, n)
    return b.finish(1_900_000)


def long_deck(slides, seed=45):
    """A deck of `slides` slides: a title, then the content slides of the four kinds above in turn (a lecture's,
    a report's, a custom-geometry and a technical slide), with pictures to about 60 KB a slide. The outlines make
    about 85% of its XML; a slide holds about 34 KB of XML on average."""
    b = Builder(seed)
    b.slide(0, "Collected " + words(b.rng, 2, 3).lower()).placeholders[1].text = words(b.rng, 3, 6)
    kinds = (lecture_slide, report_slide, geometry_slide, technical_slide)
    for n in range(slides - 1):
        kinds[n % len(kinds)](b, n // len(kinds) + 1)
    return b.finish(60_000 * slides)


# name -> (what it stands for, builder)
DECKS = {
    "lecture": ("a 2.1 MB lecture deck, 28 slides", lecture),
    "report": ("a 2.7 MB report deck", report),
    "geometry": ("a 1.0 MB custom-geometry deck", geometry),
    "technical": ("a 1.9 MB technical deck", technical),
}


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    for name, (_, build) in DECKS.items():
        data = build()
        (out / f"{name}.pptx").write_bytes(data)
        print(f"{name}.pptx  {len(data) / 1e6:.2f} MB  {len(Peer(io.BytesIO(data)).slides)} slides")


if __name__ == "__main__":
    main()

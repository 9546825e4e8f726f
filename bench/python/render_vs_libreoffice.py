"""Every slide of the sample decks drawn by render_png and by headless LibreOffice, compared by SSIM.

Run against the module under test:
    PYTHONPATH=build/dev/src/python python3 bench/python/render_vs_libreoffice.py

Optional and never a test dependency: it needs `soffice` (apt-get install
--no-install-recommends libreoffice-impress), `pdftoppm` (poppler-utils),
Pillow and numpy.

Both sides get the same faces: DejaVu, Liberation, Carlito and Noto Sans /
Noto Serif from /usr/share/fonts. Velmora has them registered by their
family names, and under the names LibreOffice replaces with them on its own
(Calibri by Carlito, Arial by Liberation Sans, Times New Roman by
Liberation Serif, Courier New by Liberation Mono). LibreOffice sees them
through a fontconfig configuration that lists only a folder of links to
those files, so it finds no other system face (its own OpenSymbol, which it
loads by itself for bullets, aside).

LibreOffice writes each deck to PDF (hidden slides included) and pdftoppm
rasterises each page to the pixel size of render_png at scale 1. Both images
are laid over white and turned to grey; the score of a slide is the mean
SSIM over 7 x 7 windows. The script prints every slide's score, the median,
and the slides below the threshold. LibreOffice's pages depend only on the
decks, so --office-cache keeps them between runs (before and after a change).
"""
import argparse
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
from PIL import Image, ImageFont

from _velmora_pptx import Presentation, RenderError
from timing import CORPUS

FONT_ROOT = Path("/usr/share/fonts/truetype")
# Fallback first: the store falls back to the first face registered.
FACE_FILES = [
    "dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf", "dejavu/DejaVuSans-Oblique.ttf",
    "dejavu/DejaVuSans-BoldOblique.ttf", "dejavu/DejaVuSerif.ttf", "dejavu/DejaVuSerif-Bold.ttf",
    "dejavu/DejaVuSerif-Italic.ttf", "dejavu/DejaVuSerif-BoldItalic.ttf", "dejavu/DejaVuSansMono.ttf",
    "dejavu/DejaVuSansMono-Bold.ttf", "dejavu/DejaVuSansMono-Oblique.ttf", "dejavu/DejaVuSansMono-BoldOblique.ttf",
    *(f"liberation2/Liberation{family}-{style}.ttf" for family in ("Sans", "Serif", "Mono")
      for style in ("Regular", "Bold", "Italic", "BoldItalic")),
    *(f"crosextra/Carlito-{style}.ttf" for style in ("Regular", "Bold", "Italic", "BoldItalic")),
    *(f"noto/Noto{family}-{style}.ttf" for family in ("Sans", "Serif")
      for style in ("Regular", "Bold", "Italic", "BoldItalic")),
]
# The replacements LibreOffice makes by itself for these metric-compatible faces.
ALIASES = {"Carlito": ["Calibri"], "Liberation Sans": ["Arial", "Helvetica"],
           "Liberation Serif": ["Times New Roman"], "Liberation Mono": ["Courier New"]}


def faces():
    """(family, bold, italic, bytes) of every face file present, aliases included."""
    out = []
    for name in FACE_FILES:
        path = FONT_ROOT / name
        if not path.exists():
            continue
        family, style = ImageFont.truetype(str(path), 10).getname()
        bold = "Bold" in style
        italic = "Italic" in style or "Oblique" in style
        data = path.read_bytes()
        for name_as in [family, *ALIASES.get(family, [])]:
            out.append((name_as, bold, italic, data))
    return out


def ours(path, registered):
    """Every slide of a deck drawn by render_png, as grey arrays (None for a
    slide that fails)."""
    deck = Presentation.open(path.read_bytes())
    for family, bold, italic, data in registered:
        deck.register_font(family, data, bold=bold, italic=italic)
    images = []
    for index in range(deck.slide_count):
        try:
            png = deck.render_png(index)
        except RenderError as error:
            print(f"  {path.name} slide {index + 1}: render_png failed: {error}", file=sys.stderr)
            images.append(None)
            continue
        images.append(grey(Image.open(io.BytesIO(png.bytes))))
    return images


def grey(image):
    rgba = image.convert("RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    return np.asarray(Image.alpha_composite(white, rgba).convert("L"), dtype=np.float64)


def office_fonts(folder):
    """A fontconfig configuration whose only folder holds links to the faces."""
    faces_dir = folder / "faces"
    faces_dir.mkdir(parents=True, exist_ok=True)
    for name in FACE_FILES:
        path = FONT_ROOT / name
        if path.exists() and not (faces_dir / path.name).exists():
            (faces_dir / path.name).symlink_to(path)
    config = folder / "fonts.conf"
    config.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>{faces_dir}</dir>
  <cachedir>{folder / "cache"}</cachedir>
</fontconfig>
""")
    return config


def office_pages(paths, sizes, cache):
    """LibreOffice's pages of every deck, as PNG files in the cache folder,
    rasterised to each deck's pixel size. Decks already there are kept."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    pdftoppm = shutil.which("pdftoppm")
    if office is None or pdftoppm is None:
        sys.exit("needs soffice (libreoffice-impress) and pdftoppm (poppler-utils) on the PATH")
    cache.mkdir(parents=True, exist_ok=True)
    todo = [path for path in paths if not (cache / f"{path.stem}.done").exists()]
    if not todo:
        return
    env = dict(os.environ, FONTCONFIG_FILE=str(office_fonts(cache / "fontconfig")))
    profile = (cache / "profile").resolve().as_uri()
    export = 'pdf:impress_pdf_Export:{"ExportHiddenSlides":{"type":"boolean","value":"true"}}'
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([office, f"-env:UserInstallation={profile}", "--headless", "--convert-to", export,
                        "--outdir", out, *map(str, todo)], check=True, capture_output=True, env=env)
        for path in todo:
            pdf = Path(out) / f"{path.stem}.pdf"
            if pdf.exists():
                width, height = sizes[path]
                subprocess.run([pdftoppm, "-png", "-scale-to-x", str(width), "-scale-to-y", str(height), str(pdf),
                                str(cache / path.stem)], check=True, capture_output=True)
            (cache / f"{path.stem}.done").touch()


def office_images(path, cache):
    # pdftoppm numbers the pages with as many digits as the last one needs.
    pages = [page for page in cache.glob(f"{path.stem}-*.png") if page.stem[len(path.stem) + 1:].isdigit()]
    return [grey(Image.open(page)) for page in sorted(pages, key=lambda page: int(page.stem.rsplit("-", 1)[1]))]


def box_mean(a, k):
    """The mean of every k x k window of a (valid windows only)."""
    s = np.cumsum(np.cumsum(np.pad(a, ((1, 0), (1, 0))), axis=0), axis=1)
    return (s[k:, k:] - s[:-k, k:] - s[k:, :-k] + s[:-k, :-k]) / (k * k)


def ssim(a, b, k=7):
    """The mean structural similarity of two grey images of one size."""
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mean_a, mean_b = box_mean(a, k), box_mean(b, k)
    n = k * k
    # Sample (co)variances, as the usual implementations take them.
    var_a = (box_mean(a * a, k) - mean_a * mean_a) * n / (n - 1)
    var_b = (box_mean(b * b, k) - mean_b * mean_b) * n / (n - 1)
    cov = (box_mean(a * b, k) - mean_a * mean_b) * n / (n - 1)
    score = ((2 * mean_a * mean_b + c1) * (2 * cov + c2)) / ((mean_a ** 2 + mean_b ** 2 + c1) * (var_a + var_b + c2))
    return float(score.mean())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", type=Path, default=CORPUS)
    parser.add_argument("--office-cache", type=Path, default=Path(tempfile.gettempdir()) / "velmora-office-pages")
    parser.add_argument("--threshold", type=float, default=0.8)
    parser.add_argument("--json", type=Path, help="also write every slide's score here")
    args = parser.parse_args()

    registered = faces()
    paths = sorted(args.corpus.glob("*.pptx"))
    drawn, sizes = {}, {}
    for path in paths:
        try:
            drawn[path] = ours(path, registered)
        except Exception as error:  # a deck the engine refuses is reported and left out
            print(f"  {path.name}: not drawn: {error}", file=sys.stderr)
            continue
        first = next((image for image in drawn[path] if image is not None), None)
        if first is not None:
            sizes[path] = (first.shape[1], first.shape[0])
    office_pages([path for path in paths if path in sizes], sizes, args.office_cache)

    scores = {}
    for path, images in drawn.items():
        if path not in sizes:
            continue
        theirs = office_images(path, args.office_cache)
        if len(theirs) != len(images):
            print(f"  {path.name}: {len(images)} slides, LibreOffice {len(theirs)} pages: left out", file=sys.stderr)
            continue
        for index, (a, b) in enumerate(zip(images, theirs)):
            if a is None or a.shape != b.shape:
                continue
            scores[f"{path.name} slide {index + 1}"] = ssim(a, b)

    for name, score in scores.items():
        print(f"{name:<48} {score:.4f}")
    values = list(scores.values())
    low = {name: score for name, score in scores.items() if score < args.threshold}
    print(f"\n{len(values)} slides, median SSIM {statistics.median(values):.4f}" if values else "no slides compared")
    print(f"{len(low)} below {args.threshold}:")
    for name, score in sorted(low.items(), key=lambda item: item[1]):
        print(f"  {name:<46} {score:.4f}")
    if args.json:
        args.json.write_text(json.dumps(scores, indent=1, sort_keys=True))


if __name__ == "__main__":
    main()

"""Every sample deck with one face registered: every slide renders to a PNG of
its stated size (or fails naming a limit); read, find and both exports answer."""
import io
import json
import math

import pytest
from PIL import Image

from _velmora_pptx import PptxError, Presentation, RenderError
from conftest import corpus_decks

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


@pytest.fixture(scope="module")
def face():
    with open(DEJAVU, "rb") as data:
        return data.read()


@pytest.mark.parametrize("path", corpus_decks(), ids=lambda p: p.name)
def test_corpus_deck_renders_reads_finds_and_exports(path, face):
    deck = Presentation.open(path.read_bytes())
    deck.register_font("DejaVu Sans", face)
    counts = {"slides": deck.slide_count, "rendered": 0, "limited": 0, "skipped_images": 0}
    for index in range(deck.slide_count):
        try:
            png = deck.render_png(index)
        except (RenderError, PptxError) as error:
            assert "limit" in str(error) or "exceeds" in str(error), str(error)
            counts["limited"] += 1
            continue
        image = Image.open(io.BytesIO(png.bytes))
        image.load()
        assert image.size == (png.width, png.height) and image.mode == "RGBA"
        listed = deck.render_slide(index)
        assert (png.width, png.height) == (max(1, math.ceil(listed.width)), max(1, math.ceil(listed.height)))
        counts["rendered"] += 1
        counts["skipped_images"] += png.skipped_images
    assert counts["rendered"] + counts["limited"] == deck.slide_count

    content = json.loads(deck.read_content_json("{}"))
    assert content["ok"] is True and len(content["slides"]) == deck.slide_count
    found = json.loads(deck.find_text_json('{"text": "e"}'))
    assert found["ok"] is True
    counts["matches"] = len(found["matches"])
    structured = json.loads(deck.export_structured_json("{}"))
    assert structured["ok"] is True, structured
    counts["exported_slides"] = len(structured["content"]["slides"])
    markdown = json.loads(deck.export_markdown_json("{}"))
    assert markdown["ok"] is True, markdown
    counts["markdown_bytes"] = len(markdown["content"]["markdown"].encode())
    assert not deck.is_edited
    print(path.name, counts)

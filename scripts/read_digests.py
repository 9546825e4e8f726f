#!/usr/bin/env python3
"""Prints one digest per shared-corpus deck over everything its reads answer, before and after a few edits.

Run it against two builds of the module and compare the outputs:
    PYTHONPATH=build/dev/src/python python3 scripts/read_digests.py > after.txt

Each deck is read whole (`snapshot`), slide by slide (`slide(i)`), story by story, through `read_content_json`
(whole and one slide at a time), the structured export and `save`; then a text insert and a shape move are made and
the same reads are taken again, twice (the second time from whatever the engine kept).
"""
import hashlib
import json
import sys
from pathlib import Path

from _velmora_pptx import Presentation

CORPUS = Path(__file__).resolve().parents[2] / "shared" / "corpus" / "pptx"


def plain(value, depth=0):
    """A value as plain data: its public attributes, recursively."""
    if isinstance(value, (str, int, float, bool, bytes, type(None))):
        return value
    if isinstance(value, (list, tuple)):
        return [plain(v, depth + 1) for v in value]
    if isinstance(value, dict):
        return {str(k): plain(v, depth + 1) for k, v in sorted(value.items())}
    out = {}
    for name in dir(value):
        if name.startswith("_"):
            continue
        attribute = getattr(value, name)
        if callable(attribute):
            continue
        out[name] = plain(attribute, depth + 1)
    return out


def answer(text):
    """A JSON answer without its version token, which carries the session's random nonce."""
    value = json.loads(text)
    value.pop("version", None)
    return json.dumps(value, sort_keys=True)


def reads(deck):
    digest = hashlib.sha256()

    def add(label, value):
        digest.update(label.encode() + b"\0" + repr(value).encode() + b"\0")

    snapshot = deck.snapshot()
    add("snapshot", plain(snapshot))
    for i, slide in enumerate(snapshot.slides):
        add(f"slide {i}", plain(deck.slide(i)))
        add(f"content {i}", answer(deck.read_content_json(json.dumps({"slideIds": [slide.id]}))))
        for shape in slide.shapes:
            for story in shape.stories:
                add(f"story {story.id}", plain(deck.story(story.id)))
    add("content", answer(deck.read_content_json("{}")))
    add("export", answer(deck.export_structured_json("{}")))
    add("save", deck.save())
    return digest.hexdigest()


def first_story(snapshot):
    for slide in snapshot.slides:
        for shape in slide.shapes:
            if shape.stories:
                return slide.id, shape.id, shape.stories[0].id
    return None


def main():
    for path in sorted(CORPUS.glob("*.pptx")):
        try:
            deck = Presentation.open(path.read_bytes())
        except Exception as error:  # decks the engine refuses are listed with the refusal
            print(path.name, "refused", type(error).__name__)
            continue
        line = [path.name, reads(deck)]
        found = first_story(deck.snapshot())
        if found:
            slide_id, shape_id, story_id = found
            deck.insert_text(story_id, 0, "x")
            deck.move_shape(slide_id, shape_id, 1234, 5678)
            line += [reads(deck), reads(deck)]
        print(*line)
        sys.stdout.flush()


if __name__ == "__main__":
    main()

import pytest

import _velmora_pptx
from test_module import CLASSES

CLASS_DOCS = {
    "Presentation": None,
    "Deck": "The whole deck as plain data, as of one moment.",
    "Slide": None,
    "Shape": None,
    "Story": "One editable text flow. Text offsets are UTF-16 code units, and every\n"
             "paragraph ends with a pilcrow that occupies one of them.",
    "Paragraph": None,
    "TextRun": "One styled run of text inside a paragraph.",
    "Rect": "A shape's box in English Metric Units.",
    "Stroke": None,
    "Media": "One embedded binary part, such as a slide's image.",
    "DisplayList": "A laid-out slide as the renderer's display list, for hosts that paint it\n"
                   "themselves; [`PyPresentation::render_png`] rasterizes it here instead.",
    "Png": "One rasterized slide.",
    "SlideEdit": "Where a slide moved. A missing index means the slide did not exist on that\n"
                 "side of the edit.",
    "ShapeEdit": None,
    "TransformEdit": None,
    "FillEdit": None,
    "StrokeEdit": None,
    "AdjustEdit": "Adjustments the engine clamped into their guide's legal range.",
    "TextEdit": "The affected range, in UTF-16 code units, and the text that occupied it.",
    "Comment": None,
    "CommentEdit": None,
}

# Attributes of the value classes in declaration order.
ATTRIBUTES = {
    "Deck": ["width_emu", "height_emu", "slides"],
    "Slide": ["id", "index", "name", "layout", "part_path", "shapes", "text"],
    "Shape": ["id", "name", "kind", "x", "y", "width", "height", "rotation", "flip_h", "flip_v", "geometry",
              "adjustments", "fill_color", "outline_color", "placeholder", "media_path", "stories", "children",
              "text"],
    "Story": ["id", "length", "paragraphs", "text"],
    "Paragraph": ["id", "alignment", "level", "runs", "text"],
    "TextRun": ["text", "bold", "italic", "font_size", "color", "font_family", "underline"],
    "Rect": ["x", "y", "width", "height"],
    "Stroke": ["color", "width_pt"],
    "Media": ["path", "content_type", "bytes"],
    "DisplayList": ["width", "height", "contract_version", "json"],
    "Png": ["width", "height", "skipped_images", "bytes"],
    "Comment": ["id", "slide_id", "author", "initials", "text", "created", "x", "y", "parent_id", "resolved"],
    "SlideEdit": ["slide_id", "from_index", "to_index"],
    "ShapeEdit": ["slide_id", "shape_id", "index"],
    "TransformEdit": ["slide_id", "shape_id", "before", "after"],
    "FillEdit": ["slide_id", "shape_id", "before", "after"],
    "StrokeEdit": ["slide_id", "shape_id", "before", "after"],
    "AdjustEdit": ["slide_id", "shape_id", "before", "after"],
    "TextEdit": ["story_id", "start", "end", "text"],
    "CommentEdit": ["comment_id", "slide_id", "parent_id", "resolved"],
}

LENGTHS = {"Deck", "Slide", "Media", "Png", "TextEdit", "DisplayList"}


@pytest.mark.parametrize("name", CLASSES)
def test_class_identity(name):
    cls = getattr(_velmora_pptx, name)
    assert cls.__module__ == "velmora_pptx"
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__bases__ == (object,)
    assert cls.__doc__ == CLASS_DOCS[name]


@pytest.mark.parametrize("name", CLASSES)
def test_no_construction_from_python(name):
    cls = getattr(_velmora_pptx, name)
    with pytest.raises(TypeError) as info:
        cls()
    assert str(info.value) == f"cannot create 'velmora_pptx.{name}' instances"
    with pytest.raises(TypeError):
        cls.__new__(cls)


@pytest.mark.parametrize("name", CLASSES)
def test_no_subclassing(name):
    cls = getattr(_velmora_pptx, name)
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("name", ATTRIBUTES)
def test_value_class_shape(name):
    cls = getattr(_velmora_pptx, name)
    properties = [key for key, value in vars(cls).items() if type(value).__name__ == "getset_descriptor"]
    assert properties == ATTRIBUTES[name]
    # Identity equality and hashing: no comparison or hash of their own.
    assert cls.__eq__ is object.__eq__
    assert cls.__hash__ is object.__hash__
    assert "__dict__" not in vars(cls)
    assert "__weakref__" not in vars(cls)
    assert ("__len__" in vars(cls)) == (name in LENGTHS)
    assert "__repr__" in vars(cls)
    # Not iterable even with a length.
    assert "__iter__" not in vars(cls) and "__getitem__" not in vars(cls)


def test_attribute_docstrings():
    assert _velmora_pptx.Png.skipped_images.__doc__ == (
        "Pictures the backend could not draw: bytes missing from the package,\n"
        "undecodable, or past its budget."
    )
    for name, attributes in ATTRIBUTES.items():
        for attribute in attributes:
            if (name, attribute) != ("Png", "skipped_images"):
                assert getattr(getattr(_velmora_pptx, name), attribute).__doc__ is None, (name, attribute)


def test_value_class_methods_and_signatures():
    import inspect

    for name in ("Media", "Png", "DisplayList"):
        write = getattr(_velmora_pptx, name).write
        assert write.__text_signature__ == "($self, path)"
        assert list(inspect.signature(write).parameters) == ["self", "path"]
    assert _velmora_pptx.DisplayList.to_dict.__text_signature__ == "($self)"
    methods = {name: sorted(key for key, value in vars(getattr(_velmora_pptx, name)).items()
                            if type(value).__name__ == "method_descriptor")
               for name in CLASSES if name != "Presentation"}
    assert {name: found for name, found in methods.items() if found} == {
        "Media": ["write"], "Png": ["write"], "DisplayList": ["to_dict", "write"],
    }


PRESENTATION_METHODS = [
    "open", "open_path", "open_collaborative", "snapshot", "slide", "story", "media", "insert_slide", "delete_slide",
    "move_slide", "add_text_box", "add_shape", "set_shape_fill", "set_shape_stroke", "set_shape_adjust",
    "remove_shape", "move_shape", "resize_shape", "set_shape_rect", "insert_text", "delete_text", "format_text",
    "add_comment", "reply_to_comment", "set_comment_status", "remove_comment", "comments", "set_comment_flavor",
    "insert_paragraph_break", "save", "save_path", "state_vector", "state_as_update", "diff", "apply_update",
    "version", "undo", "redo", "add_undo_barrier",
]
PRESENTATION_ATTRIBUTES = [
    "client_id", "is_collaborative", "is_edited", "author", "origin", "slide_count", "slide_ids", "width_emu",
    "height_emu", "layouts", "comment_flavor", "can_undo", "can_redo",
]


def test_presentation_offers_what_exists_in_class_order():
    # The engines behind rendering, fonts, requests and proposals are not
    # bound yet: nothing pretends to offer them.
    own = [key for key in vars(_velmora_pptx.Presentation) if not key.startswith("__")]
    assert [key for key in own if key in PRESENTATION_METHODS] == PRESENTATION_METHODS
    assert sorted(own) == sorted(PRESENTATION_METHODS + PRESENTATION_ATTRIBUTES)
    for slot in ("__len__", "__getitem__", "__repr__"):
        assert slot in vars(_velmora_pptx.Presentation)
    assert _velmora_pptx.Presentation.add_undo_barrier.__doc__ == (
        "Close the current undo step so the next edit starts a new one.")
    assert _velmora_pptx.Presentation.add_undo_barrier.__text_signature__ == "($self)"
    assert _velmora_pptx.Presentation.is_edited.__doc__ == (
        "Whether the engine has accepted an edit since the deck was opened.")
    assert _velmora_pptx.Presentation.slide_ids.__doc__ is None

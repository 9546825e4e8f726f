import _velmora_pptx

CLASSES = [
    "Presentation", "Deck", "Slide", "Shape", "Story", "Paragraph", "TextRun", "Rect", "Stroke", "Media",
    "DisplayList", "Png", "SlideEdit", "ShapeEdit", "TransformEdit", "FillEdit", "StrokeEdit", "AdjustEdit",
    "TextEdit", "Comment", "CommentEdit",
]


def test_all_lists_the_exported_names_in_order():
    assert _velmora_pptx.__all__ == [
        "__version__",
        *CLASSES,
        "PptxError", "StaleProposalError", "ExportError",
        "export_pptx_structured_json", "export_pptx_markdown_json", "render_pptx_markdown_json",
        "ParseError", "RangeError", "RenderError", "InvalidUpdateError", "CollaborativeStateError",
        "NotCollaborativeError",
        "MAX_COLLABORATION_BYTES",
    ]
    assert len(_velmora_pptx.__all__) == 35
    for name in _velmora_pptx.__all__:
        assert hasattr(_velmora_pptx, name), name


def test_module_functions_carry_their_signatures():
    assert [(f.__name__, f.__text_signature__) for f in (
        _velmora_pptx.export_pptx_structured_json, _velmora_pptx.export_pptx_markdown_json,
        _velmora_pptx.render_pptx_markdown_json)] == [
        ("export_pptx_structured_json", "(data, options)"), ("export_pptx_markdown_json", "(data, options)"),
        ("render_pptx_markdown_json", "(content, options)")]
    assert _velmora_pptx.render_pptx_markdown_json.__doc__ == (
        "Renders structured content JSON as Markdown: `{\"ok\": true, \"content\"}` or\n`{\"ok\": false, \"failure\"}`.")


def test_module_functions_are_bound_to_the_module():
    for name in ("export_pptx_structured_json", "export_pptx_markdown_json", "render_pptx_markdown_json"):
        function = getattr(_velmora_pptx, name)
        assert function.__module__ == "_velmora_pptx", name
        assert function.__self__ is _velmora_pptx, name


def test_constants():
    assert _velmora_pptx.__version__ == "0.2.0"
    assert _velmora_pptx.MAX_COLLABORATION_BYTES == 67108864
    assert type(_velmora_pptx.MAX_COLLABORATION_BYTES) is int
    assert _velmora_pptx.__doc__ == ""


def test_star_import_brings_exactly_the_exported_names():
    namespace = {}
    exec("from _velmora_pptx import *", namespace)
    assert set(namespace) - {"__builtins__"} == set(_velmora_pptx.__all__)


def test_built_for_the_stable_abi():
    assert _velmora_pptx.__file__.endswith(".abi3.so")

import pytest

import _velmora_pptx

EXCEPTIONS = {
    "PptxError": (Exception, "Base class for every error raised by the engine."),
    "StaleProposalError": ("PptxError", "Proposal targets changed before acceptance."),
    "ExportError": ("PptxError", "The engine refused a structured export's options or content."),
    "ParseError": ("PptxError", "The presentation could not be read."),
    "RangeError": ("PptxError", "A slide, shape, or text index was out of bounds."),
    "RenderError": ("PptxError", "Layout failed or exceeded a resource limit."),
    "InvalidUpdateError": ("PptxError", "A peer sent an invalid collaboration update."),
    "CollaborativeStateError": ("PptxError", "The local collaborative state is invalid."),
    "NotCollaborativeError": ("PptxError", "The operation requires a collaborative presentation."),
}


@pytest.mark.parametrize("name", EXCEPTIONS)
def test_exception_class(name):
    cls = getattr(_velmora_pptx, name)
    base, doc = EXCEPTIONS[name]
    if isinstance(base, str):
        base = getattr(_velmora_pptx, base)
    assert cls.__bases__ == (base,)
    assert cls.__module__ == "_velmora_pptx"
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__doc__ == doc


def test_exceptions_carry_their_message_as_the_one_argument():
    error = _velmora_pptx.RangeError("index 7 is outside length 5")
    assert error.args == ("index 7 is outside length 5",)
    assert str(error) == "index 7 is outside length 5"
    with pytest.raises(_velmora_pptx.PptxError):
        raise error


def test_every_engine_exception_is_caught_as_pptx_error():
    for name in EXCEPTIONS:
        assert issubclass(getattr(_velmora_pptx, name), _velmora_pptx.PptxError)
    assert not issubclass(_velmora_pptx.PptxError, (ValueError, KeyError, RuntimeError))

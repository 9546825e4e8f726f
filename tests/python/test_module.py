import _velmora_pptx


def test_version():
    assert _velmora_pptx.__version__ == "0.2.0"


def test_built_for_the_stable_abi():
    assert _velmora_pptx.__file__.endswith(".abi3.so")

"""The stub package describes the module as it is."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

import _velmora_pptx

STUBS = Path(__file__).resolve().parents[2] / "src" / "python" / "stubs"


def test_stubtest_finds_no_difference():
    pytest.importorskip("mypy")
    env = dict(os.environ)
    # The module under test first, wherever it was imported from.
    env["PYTHONPATH"] = os.pathsep.join([str(Path(_velmora_pptx.__file__).parent), str(STUBS)])
    result = subprocess.run([sys.executable, "-m", "mypy.stubtest", "_velmora_pptx"], capture_output=True,
                            text=True, env=env, cwd=STUBS)
    assert result.returncode == 0, result.stdout + result.stderr

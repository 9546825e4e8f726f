"""The README's example runs as written, from the repository root."""
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def expected_output(example):
    """Each print's line from the comment beside it; a print without one is
    followed by whole-line comments holding its lines."""
    expected, lines = [], example.splitlines()
    for at, line in enumerate(lines):
        if "print(" not in line:
            continue
        if "# " in line:
            expected.append(line.split("# ")[1].strip())
            continue
        for comment in lines[at + 1:]:
            if not comment.startswith("#"):
                break
            expected.append(comment[2:])
    return expected


def test_readme_example_runs(tmp_path, monkeypatch, capsys):
    readme = (ROOT / "README.md").read_text()
    example = re.findall(r"```python\n(.*?)```", readme, re.S)[-1]
    (tmp_path / "examples").mkdir()
    (tmp_path / "examples" / "hello.pptx").write_bytes((ROOT / "examples" / "hello.pptx").read_bytes())
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "README.md", "exec"), {})
    printed = capsys.readouterr().out.splitlines()
    assert printed == expected_output(example)
    from _velmora_pptx import Presentation

    saved = Presentation.open_path("hello-edited.pptx")
    assert saved.comments() == []
    assert [shape.geometry for shape in saved.slide(0).shapes] == ["rect", "roundRect"]
    assert saved.slide(0).text == "Hello from Velmora!"
    from PIL import Image

    assert Image.open(tmp_path / "hello.png").size == (960, 720)

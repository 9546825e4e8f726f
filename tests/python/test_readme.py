"""The README's example runs as written, from the repository root."""
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def test_readme_example_runs(tmp_path, monkeypatch, capsys):
    readme = (ROOT / "README.md").read_text()
    example = re.findall(r"```python\n(.*?)```", readme, re.S)[-1]
    (tmp_path / "examples").mkdir()
    (tmp_path / "examples" / "hello.pptx").write_bytes((ROOT / "examples" / "hello.pptx").read_bytes())
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "README.md", "exec"), {})
    printed = capsys.readouterr().out.splitlines()
    expected = [line.split("# ")[1].strip() for line in example.splitlines() if "print(" in line]
    assert printed == expected
    from _velmora_pptx import Presentation

    saved = Presentation.open_path("hello-edited.pptx")
    assert saved.comments() == []
    assert [shape.geometry for shape in saved.slide(0).shapes] == ["rect", "roundRect"]
    assert saved.slide(0).text == "Hello from Velmora!"

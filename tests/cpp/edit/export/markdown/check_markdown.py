"""Parses exported Markdown with an independent CommonMark reader (markdown-it-py,
GFM tables on) and compares what a reader sees with what the structured content
says. Usage: check_markdown.py DIR, where DIR holds NAME.json (content) and
NAME.md (its Markdown) pairs. Prints one line per fault; exits 1 on any."""

import json
import re
import sys
from pathlib import Path

from markdown_it import MarkdownIt

MARKER = re.compile(r"pptx-export:(\d+)")
TITLES = ("title", "ctrTitle")


def norm(text):
    text = text.replace("*", "")
    return " ".join(text.split())


def run_text(run):
    if run["kind"] in ("text", "field"):
        return run["text"]
    if run["kind"] == "lineBreak":
        return " "
    return ""


def has_content(p):
    for r in p["runs"]:
        if r["kind"] in ("lineBreak", "unsupported"):
            return True
        if r["kind"] in ("text", "field") and r["text"]:
            return True
    return False


def paragraph_text(p):
    return norm("".join(run_text(r) for r in p["runs"]))


def pipe_table(table):
    if not table["rows"]:
        return False
    for row in table["rows"]:
        if len(row["cells"]) != table["columns"]:
            return False
        for cell in row["cells"]:
            if cell["merged"] or cell["gridSpan"] != 1 or cell["rowSpan"] != 1:
                return False
            story = cell["story"]
            if story:
                paragraphs = story["paragraphs"]
                if any(p["list"] for p in paragraphs):
                    return False
                if any(r["kind"] == "lineBreak" for p in paragraphs for r in p["runs"]):
                    return False
                if sum(1 for p in paragraphs if has_content(p)) > 1:
                    return False
    return True


def expected_blocks(content):
    """The blocks a reader should see, derived from the content's records."""
    out = []
    for slide in content["slides"]:
        out.append(("h2", None))
        state = {"depth": None}

        def block(kind, *rest):
            out.append((kind, *rest))
            state["depth"] = None

        def shape(s):
            title = (s["placeholder"] or {}).get("type") in TITLES
            for story in s["stories"]:
                for p in story["paragraphs"]:
                    if not has_content(p):
                        continue
                    text = paragraph_text(p)
                    if p["list"] and not title:
                        prev = state["depth"]
                        depth = min(p["level"], 8, 0 if prev is None else prev + 1)
                        lst = p["list"]
                        if lst["kind"] == "number" and lst["marker"] and not re.fullmatch(r"[0-9]{1,9}[.)]", lst["marker"]):
                            text = norm(lst["marker"] + " " + text)
                        out.append(("li", depth, text))
                        state["depth"] = depth
                    elif title:
                        block("h3", text)
                    else:
                        block("p", text)
            if s["table"] is not None:
                t = s["table"]
                if pipe_table(t):
                    block("table", len(t["rows"]), t["columns"])
                else:
                    block("html", None)
            if s["object"] is not None:
                if s["object"]["kind"] == "unknown":
                    block("html", None)
                    label = s["description"] or s["title"]
                    if label and label.strip():
                        block("p", None)
                else:
                    block("p", None)
            for child in s["children"]:
                shape(child)

        for s in slide["shapes"]:
            shape(s)
        if slide["notes"] is not None:
            block("p", "Notes")
            block("quote", None)
        for i, c in enumerate(slide["comments"]):
            if i == 0:
                block("p", "Comments")
            depth = 1 if c["parentId"] is not None and i > 0 else 0
            out.append(("li", depth, None))
    return out


def inline_text(token):
    parts = []
    for child in token.children or []:
        if child.type in ("text", "code_inline"):
            parts.append(child.content)
        elif child.type in ("softbreak", "hardbreak"):
            parts.append(" ")
        elif child.type == "image":
            parts.append(child.content)
    text = "".join(parts)
    return norm(text.rstrip().rstrip("\\"))


def seen_blocks(tokens, faults):
    out = []
    depth = -1
    quote = 0
    in_item = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t.type in ("code_block", "fence"):
            faults.append("code block: " + t.content[:60].replace("\n", "\\n"))
        elif t.type in ("bullet_list_open", "ordered_list_open"):
            depth += 1
        elif t.type in ("bullet_list_close", "ordered_list_close"):
            depth -= 1
        elif t.type == "list_item_open":
            out.append(["li", depth, None])
            in_item.append(len(out) - 1)
        elif t.type == "list_item_close":
            in_item.pop()
        elif t.type == "blockquote_open":
            if quote == 0:
                out.append(("quote", None))
            quote += 1
        elif t.type == "blockquote_close":
            quote -= 1
        elif t.type == "heading_open":
            out.append((t.tag if t.tag == "h2" else "h3", inline_text(tokens[i + 1]) if t.tag != "h2" else None))
        elif t.type == "table_open":
            rows, cols, j = 0, 0, i
            while tokens[j].type != "table_close":
                if tokens[j].type == "tr_open":
                    rows += 1
                if rows == 1 and tokens[j].type in ("th_open", "td_open"):
                    cols += 1
                j += 1
            out.append(("table", rows, cols))
            i = j
        elif t.type == "html_block":
            if MARKER.sub("", t.content).strip().replace("<!--  -->", "").strip():
                out.append(("html", None))
        elif t.type == "paragraph_open" and quote == 0:
            text = inline_text(tokens[i + 1])
            if in_item and out[in_item[-1]][2] is None:
                out[in_item[-1]][2] = text
            elif not in_item:
                out.append(("p", text))
        i += 1
    return [tuple(b) for b in out]


def markers(tokens, faults):
    numbers = []
    for t in tokens:
        pieces = [t] + list(t.children or [])
        for p in pieces:
            if p is t and t.children:
                continue  # an inline token: its children say what a reader sees
            found = [int(n) for n in MARKER.findall(p.content or "")]
            if found and p.type not in ("html_block", "html_inline"):
                faults.append(f"marker shown as text in {p.type}: {p.content[:60]!r}")
            numbers.extend(found)
    return numbers


def compare(expected, seen):
    if len(expected) != len(seen):
        return f"{len(expected)} blocks expected, {len(seen)} seen"
    for n, (e, s) in enumerate(zip(expected, seen)):
        if e[0] != s[0]:
            return f"block {n}: expected {e}, seen {s}"
        if e[0] == "li" and e[1] != s[1]:
            return f"block {n}: list depth {e[1]} expected, {s[1]} seen"
        if e[0] == "table" and e[1:] != s[1:]:
            return f"block {n}: table {e[1:]} expected, {s[1:]} seen"
        text_e = e[2] if e[0] == "li" else (e[1] if e[0] in ("p", "h3") else None)
        text_s = s[2] if s[0] == "li" else (s[1] if s[0] in ("p", "h3") else None)
        if text_e is not None and text_e != text_s:
            return f"block {n}: text {text_e!r} expected, {text_s!r} seen"
    return None


def main(folder):
    md = MarkdownIt("commonmark").enable("table")
    faults = 0
    for content_path in sorted(Path(folder).glob("*.json")):
        content = json.loads(content_path.read_text())
        text = content_path.with_suffix(".md").read_text()
        tokens = md.parse(text)
        problems = []
        numbers = markers(tokens, problems)
        if numbers != list(range(len(numbers))):
            problems.append(f"markers not dense and in order: {numbers[:20]}")
        if not content["truncated"]:
            difference = compare(expected_blocks(content), seen_blocks(tokens, problems))
            if difference:
                problems.append(difference)
        else:
            seen_blocks(tokens, problems)
        for p in problems:
            print(f"{content_path.stem}: {p}")
        faults += len(problems)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

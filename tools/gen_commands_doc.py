#!/usr/bin/env python3
"""Write docs/commands.md from share/gram.qzsyntax, the English theme names and the command
table the runtime installs.

  tools/gen_commands_doc.py [--qzlang PATH]           rewrite docs/commands.md
  tools/gen_commands_doc.py [--qzlang PATH] --check   exit 1 when docs/commands.md is not up to date

Line N of the grammar describes command N:
  [result letter <==] name : theme : parameter list [// comment]
Theme names are string list 4 of share/en.lproj/language.xlf. Which commands have a body comes
from their rows, as `qzlang commands` lists them (PATH, else $QZLANG, else build/tools/qzlang):
a command whose row has none raises error 33 when it is called. The meanings of a built command's parameters, where they
are known, come from docs/command-parameters.txt.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

from docpage import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRAMMAR = os.path.join(ROOT, "share", "gram.qzsyntax")
STRINGS = os.path.join(ROOT, "share", "en.lproj", "language.xlf")
OUTPUT = os.path.join(ROOT, "docs", "commands.md")
PARAMETERS = os.path.join(ROOT, "docs", "command-parameters.txt")
XLIFF = "{urn:oasis:names:tc:xliff:document:1.2}"

KINDS = [  # letter, what the parameter accepts (also the result kind for the letters used there)
    ("L", "number (long integer or real)"),
    ("l", "number, as L"),
    ("R", "real"),
    ("a", "text"),
    ("S", "text (as a result)"),
    ("A", "text"),
    ("D", "date"),
    ("B", "boolean"),
    ("T", "time (also a document reference)"),
    ("o", "object"),
    ("j", "collection"),
    ("p", "picture"),
    ("U", "pointer"),
    ("e", "any expression, the undefined value included"),
    ("E", "any value but the undefined one"),
    ("V", "variable"),
    ("v", "variable or parameter of the running method"),
    ("$", "parameter of the running method"),
    ("C", "field"),
    ("Y", "variable or field"),
    ("y", "variable, field or parameter of the running method"),
    ("F", "table, or a field naming its table"),
    ("f", "table"),
    ("W", "table or field"),
    ("Z", "the rest of the call's tokens, not evaluated (a formula)"),
    ("X", "nothing: the end of the parameters"),
    ("*", "the operator `*`"),
]
OPERATORS = "`>` `<` `>=` `<=` `#` `&` `!` (the `|` operator) `=` `+-` `><` `%`"
RESULTS = {"L": "long integer", "R": "real", "a": "text", "S": "text", "A": "text", "D": "date",
           "B": "boolean", "T": "time", "o": "object", "j": "collection", "p": "picture",
           "U": "pointer", "E": "any value", "e": "any value"}


def parse_line(line):
    """The parts of one grammar line: (result letter or '', name, theme, parameters), or None."""
    line = line.split("//", 1)[0].strip()
    head = line.split(":", 1)[0]
    if not head.strip():
        return None
    m = re.match(r"\s*(\S)\s*<\s*=\s*=(.*)$", head)
    result, name = (m.group(1), m.group(2)) if m else ("", head)
    name = name.strip()
    if not name or name.startswith("@"):
        return None
    rest = line.split(":", 1)[1] if ":" in line else ""
    m = re.match(r"\s*(\d*)\s*(?::(.*))?$", rest)
    if not m:
        raise ValueError(f"cannot read theme and parameters of {line!r}")
    theme = int(m.group(1) or 0)
    params = (m.group(2) or "").strip()
    return result, name, theme, params


def read_list(path, number):
    """Item texts of string list NUMBER of an XLIFF file, by index."""
    items = {}
    for group in ET.parse(path).getroot().iter(XLIFF + "group"):
        if group.get("restype") == "x-STR#" and group.get("resname") == str(number):
            for unit in group.iter(XLIFF + "trans-unit"):
                items[int(unit.get("resname"))] = unit.findtext(XLIFF + "source") or ""
    return items


def qzlang_path(argv):
    if "--qzlang" in argv:
        return argv[argv.index("--qzlang") + 1]
    return os.environ.get("QZLANG") or os.path.join(ROOT, "build", "tools", "qzlang")


def read_bodies(qzlang):
    """Command number -> True when its row has a body, from `qzlang commands`."""
    env = dict(os.environ)
    env.setdefault("QZ_SHARE_DIR", os.path.join(ROOT, "share"))
    try:
        out = subprocess.run([qzlang, "commands"], check=True, capture_output=True, text=True, env=env).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise SystemExit(f"gen_commands_doc.py: cannot list the commands with {qzlang} ({e}); build qzlang or give --qzlang PATH")
    bodies = {}
    for line in out.splitlines():
        number, name, theme, state = line.split("\t")
        bodies[int(number)] = state == "built"
    if not bodies:
        raise SystemExit(f"gen_commands_doc.py: {qzlang} listed no commands")
    return bodies


def read_parameters(names):
    """Command name -> its call with the parameters' meanings, e.g. `text_find(what; where)`."""
    calls = {}
    with open(PARAMETERS, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.fullmatch(r"(\w+)\((.*)\)", line)
            if not m or m.group(1) not in names:
                raise SystemExit(f"docs/command-parameters.txt:{number}: not NAME(meaning; ...) of a command: {line}")
            calls[m.group(1)] = line
    return calls


def cell(text):
    return text.replace("|", "\\|")


def render(bodies):
    with open(GRAMMAR, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    themes = read_list(STRINGS, 4)
    commands = []
    for number, line in enumerate(lines, 1):
        parts = parse_line(line)
        if parts:
            commands.append((number, *parts))

    calls = read_parameters({c[2] for c in commands})
    built = {c[0] for c in commands if bodies.get(c[0])}
    out = []
    out.append("# Built-in commands\n")
    out.append("Generated from `share/gram.qzsyntax`, the theme names of `share/en.lproj/language.xlf`, "
               "the command table the runtime installs (`qzlang commands`) and "
               "`docs/command-parameters.txt` by `tools/gen_commands_doc.py`; do not edit by hand "
               "(`python3 tools/gen_commands_doc.py --qzlang build/tools/qzlang` writes it again).\n")
    out.append(f"{len(commands)} commands in {len({c[3] for c in commands})} themes, {len(built)} of them built. "
               "Command N is line N of the grammar; numbers without a line are not commands. A command "
               "marked \"not built\" has no body yet: calling it raises error 33. "
               "`qzlang commands THEME` lists the built commands of a theme.\n")
    out.append("## Reading the parameter lists\n")
    out.append("Parameters are separated by `;`; `|` separates alternatives and binds tighter than `;`; "
               "`( )` groups; `{ }` is a group that may repeat any number of times, none included; "
               "a `'` after a letter makes that parameter optional. A list that starts with `X |` "
               "may be left out entirely, parentheses included.\n")
    out.append("| letter | parameter |")
    out.append("|---|---|")
    for letter, text in KINDS:
        out.append(f"| `{cell(letter)}` | {text} |")
    out.append(f"\nOperators written as parameters: {OPERATORS}. A form object is designated by "
               "`( * ; a ) | y`: the operator `*` followed by the object's name, or the variable or "
               "field the object shows.\n")
    out.append("## Commands by number\n")
    out.append("| number | name | theme | parameters | result | body |")
    out.append("|---:|---|---|---|---|---|")
    for number, result, name, theme, params in commands:
        theme_text = themes.get(theme, f"theme {theme}")
        params_text = f"`{cell(params)}`" if params else ""
        if name in calls and number in built:
            params_text += f" `{cell(calls[name])}`" if params_text else f"`{cell(calls[name])}`"
        result_text = RESULTS.get(result, result)
        body = "built" if number in built else "not built (error 33)"
        out.append(f"| {number} | `{name}` | {theme_text} | {params_text} | {result_text} | {body} |")
    out.append("\n## Commands by theme\n")
    out.append("A command in italics is not built yet.\n")
    by_theme = {}
    for number, result, name, theme, params in commands:
        by_theme.setdefault(theme, []).append((name, number in built))
    for theme in sorted(by_theme, key=lambda t: themes.get(t, "")):
        entries = sorted(by_theme[theme])
        names = ", ".join(f"`{n}`" if b else f"_`{n}`_" for n, b in entries)
        count = sum(1 for _, b in entries if b)
        out.append(f"- **{themes.get(theme, f'theme {theme}')}** ({theme}, {count} of {len(entries)} built): {names}")
    return "\n".join(out) + "\n"


def main(argv):
    return write_or_check(render(read_bodies(qzlang_path(argv))), OUTPUT, ROOT, "tools/gen_commands_doc.py --qzlang build/tools/qzlang", argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

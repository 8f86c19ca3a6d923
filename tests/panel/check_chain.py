#!/usr/bin/env python3
"""Checks that the panel's files form a chain.

Usage: check_chain.py [FOLDER]

FOLDER holds the panel's sources (tools/panel of the source tree by
default). Each x.cpp but the one holding main() has its header x.h, and
every function x.h declares is defined in x.cpp and in no other file of the
folder. A file x uses y when x.h or x.cpp includes y.h; those uses must
have no cycle, so no two parts of the panel call each other. Prints
FILE: WHAT for each fault found, then the chain it found when there is none.

Exit status: 0 when the files form a chain, 1 when they do not, 2 on bad
usage.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"(?:[\w./-]*/)?(\w+)\.h"', re.M)


def strip(text):
    """The source without comments, string and character literals or
    preprocessor lines, so that braces and parentheses in them do not
    count."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'R"([^()\\\s]{0,16})\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)


def top_level_statements(text):
    """Yields (text, ender, at) for each run of code at the top level
    (inside namespaces, outside every other brace), ended by ';' or by the
    '{' that opens a body; at is where the ender stands."""
    depth, start, namespaces = 0, 0, []
    at = 0
    while at < len(text):
        c = text[at]
        if c == "{":
            head = text[start:at]
            if depth == 0 or depth in namespaces:
                if re.match(r"\s*(?:inline\s+)?namespace\b[\w\s:]*$", head):
                    namespaces.append(depth + 1)
                else:
                    yield head, "{", at
            depth += 1
            start = at + 1
        elif c == "}":
            if depth in namespaces:
                namespaces.remove(depth)
            depth -= 1
            start = at + 1
        elif c == ";" and (depth == 0 or depth in namespaces):
            yield text[start:at], ";", at
            start = at + 1
        at += 1


def body_end(text, opening):
    """Where the body opened by the brace at `opening` closes."""
    depth = 0
    for at in range(opening, len(text)):
        if text[at] == "{":
            depth += 1
        elif text[at] == "}":
            depth -= 1
            if depth == 0:
                return at
    return len(text)


def variable_type(statement):
    """The type of a variable a top-level statement defines that the
    program may change, or None (a constant, a declaration, a type)."""
    words = " ".join(statement.split())
    if not words or re.match(r"(?:const|constexpr|static\s+const|static\s+constexpr|extern|typedef|using|struct|class|enum|union|template|namespace)\b", words):
        return None
    if function_name(statement) is not None:
        return None
    match = re.match(r"(?:static\s+)?([\w:<>, ]+?)[\s*&]+\w+(?:\s*\[[^]]*\])?\s*(?:=|\{|$)", words)
    if not match or re.search(r"\bconst\s*$", match.group(1)):
        return None
    return match.group(1).strip()


def function_name(statement):
    """The name of the function a top-level statement declares or defines,
    or None when it is something else (a type, a variable, an alias)."""
    words = statement.strip()
    if not words or re.match(r"(?:typedef|using|struct|class|enum|union|template|extern\s+\"\")\b", words):
        return None
    paren = words.find("(")
    if paren < 0 or "=" in words[:paren]:
        return None
    match = re.search(r"(?:^|[\s*&:>])(~?\w+)\s*$", words[:paren])
    if not match or match.group(1) in ("if", "while", "for", "switch", "return", "sizeof"):
        return None
    # A return type comes first: a bare call or a macro use is not a
    # declaration.
    if not re.search(r"\w[\w\s*&:<>,]*[\s*&]\s*~?\w+\s*$", words[:paren]):
        return None
    return match.group(1)


def read_folder(folder):
    """{stem: {'h': text, 'cpp': text}} of the folder's sources, stripped."""
    parts = {}
    for name in sorted(os.listdir(folder)):
        stem, suffix = os.path.splitext(name)
        if suffix not in (".h", ".cpp"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as source:
            text = source.read()
        parts.setdefault(stem, {})[suffix[1:]] = text
    return parts


def find_cycle(uses):
    """A list of parts that use each other in a ring, or None."""
    state = {}
    trail = []

    def visit(part):
        state[part] = "open"
        trail.append(part)
        for used in sorted(uses[part]):
            if state.get(used) == "open":
                return trail[trail.index(used):] + [used]
            if used not in state:
                found = visit(used)
                if found:
                    return found
        trail.pop()
        state[part] = "done"
        return None

    for part in sorted(uses):
        if part not in state:
            found = visit(part)
            if found:
                return found
    return None


def chain_order(uses):
    """The parts, each after every part it uses."""
    order, placed = [], set()
    while len(order) < len(uses):
        for part in sorted(uses):
            if part not in placed and uses[part] <= placed:
                order.append(part)
                placed.add(part)
                break
    return order


def check(folder):
    """The faults found in the folder, and the chain (empty when there is
    a cycle)."""
    parts = read_folder(folder)
    faults = []
    declared, defined, uses = {}, {}, {}
    variables = []
    for stem, texts in parts.items():
        uses[stem] = set()
        for suffix in ("h", "cpp"):
            if suffix not in texts:
                continue
            for used in INCLUDE.findall(texts[suffix]):
                if used != stem and used in parts and "h" in parts[used]:
                    uses[stem].add(used)
            stripped = strip(texts[suffix])
            for statement, ender, at in top_level_statements(stripped):
                name = function_name(statement)
                if name is None:
                    kind = variable_type(statement) if suffix == "cpp" and ender == ";" else None
                    if kind is not None:
                        variables.append((stem, kind, " ".join(statement.split())))
                    continue
                if ender == "{":
                    body = stripped[at:body_end(stripped, at)]
                    for local in re.findall(r"\bstatic\s+(?!const\b|constexpr\b)[^;=({]*", body):
                        faults.append(f"{stem}.{suffix}: {name} keeps a function-local static "
                                      f"({' '.join(local.split())}); the panel's state lives in its record")
                if suffix == "h" and ender == ";":
                    declared.setdefault(name, stem)
                elif suffix == "cpp" and ender == "{":
                    defined.setdefault(name, []).append(stem)

    for stem, texts in parts.items():
        if "cpp" in texts and "h" not in texts and not re.search(r"\bmain\s*\(", strip(texts["cpp"])):
            faults.append(f"{stem}.cpp: has no header {stem}.h of its own")
    for name, home in sorted(declared.items()):
        for stem in defined.get(name, []):
            if stem != home:
                faults.append(f"{stem}.cpp: defines {name}, which {home}.h declares "
                              f"(a header is implemented by its own .cpp alone)")
        if home not in defined.get(name, []) and "cpp" in parts[home]:
            faults.append(f"{home}.h: declares {name}, which {home}.cpp does not define")

    records = [v for v in variables if v[1] == "PanelState"]
    for stem, kind, statement in variables:
        if kind != "PanelState":
            faults.append(f"{stem}.cpp: a file global beside the panel's record ({statement})")
    for stem, kind, statement in records[1:]:
        faults.append(f"{stem}.cpp: a second panel record ({statement})")

    cycle = find_cycle(uses)
    if cycle:
        faults.append(f"{cycle[0]}: the panel's parts use each other in a ring: {' -> '.join(cycle)}")
        return faults, []
    return faults, chain_order(uses)


def main(arguments):
    if len(arguments) > 1:
        print("check_chain.py: usage: check_chain.py [FOLDER]", file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    folder = arguments[0] if arguments else os.path.join(here, "..", "..", "tools", "panel")
    if not os.path.isdir(folder):
        print(f"check_chain.py: {folder} is not a folder", file=sys.stderr)
        return 2
    faults, order = check(folder)
    for fault in faults:
        print(fault)
    if faults:
        print(f"the panel's files do not form a chain: {len(faults)} faults")
        return 1
    print("the panel's files form a chain: " + " -> ".join(order))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

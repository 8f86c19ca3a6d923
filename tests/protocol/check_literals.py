#!/usr/bin/env python3
"""Finds the control link's literals written out in code outside its homes.

Usage: check_literals.py [ROOT]

The ports (the viewer's, the session's and the highest), the rest code,
the highest code, the message bytes and the message and reply lengths live
in protocol/ (and, for Python, in the
library's module tools/python/plasticarium/codes.py); tests write bytes
out because the bytes are what they check. Everywhere else, code names
them. This scans the C++ and Python sources under ROOT (the source tree by
default), outside those homes and outside build folders, and prints
FILE:LINE: WHAT for each literal found in code. Comments and text for
people (help, messages, docstrings) are not code and may say "55555".

Exit status: 0 when nothing is found, 1 when something is, 2 on bad usage.
"""

import io
import os
import re
import sys
import tokenize

HOMES = ("protocol/", "tests/", "tools/python/plasticarium/codes.py")
CPP_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".c")

NUMBERS = {
    "55555": "the port 55555",
    "55554": "the session's viewer port 55554",
    "55556": "the hub's port 55556",
    "55557": "the session's watch port 55557",
    "65535": "the highest port 65535",
    "499": "the rest code 499",
    "999": "the highest code 999",
}

# A whole literal made of messages: a kind byte then three digits (a space
# decodes as 0 too), one message or several in a row.
MESSAGES = re.compile(r"(?:[0-6SQ][0-9 ]{3})+")
MESSAGE_BYTES = set("0123456")

# A length of a message, a reply or their bytes held against 3 or 4, and a
# read of 3 or 4 bytes.
_NAMED = r"[\w.\[\]>-]*(?:message|reply|bytes|digits)[\w.\[\]>-]*"
_COMPARE = r"\s*(?:==|!=|<=|>=|<|>)\s*[34]\b"
LENGTHS = [
    re.compile(r"(?i)\b" + _NAMED + r"\s*(?:\.|->)\s*(?:size|length)\s*\(\s*\)" + _COMPARE),
    re.compile(r"(?i)\blen\s*\(\s*" + _NAMED + r"\s*\)" + _COMPARE),
    re.compile(r"\b(?:recv|read|receive)\w*\s*\((?:[^()]*,)?\s*[34]\s*[,)]"),
]


def cpp_tokens(text):
    """Yields (line, kind, text) for the C++ source `text`: kind 'code' for
    a run of code between literals, 'char' and 'string' for literals (their
    text without quotes, escapes left as written). Comments are dropped."""
    at, line, code, code_line = 0, 1, [], 1
    size = len(text)

    def flush():
        if code:
            yield code_line, "code", "".join(code)
            code.clear()

    while at < size:
        c = text[at]
        if text.startswith("//", at):
            end = text.find("\n", at)
            at = size if end < 0 else end
            continue
        if text.startswith("/*", at):
            end = text.find("*/", at + 2)
            end = size if end < 0 else end + 2
            line += text.count("\n", at, end)
            at = end
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^()\\\s]{0,16})\(', text[at:at + 24])
        if raw and (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == "_")):
            yield from flush()
            close = ")" + raw.group(1) + '"'
            start = at + raw.end()
            end = text.find(close, start)
            end = size if end < 0 else end
            yield line, "string", text[start:end]
            line += text.count("\n", at, end)
            at = end + len(close)
            code_line = line
            continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and at > 0 and text[at - 1].isalnum() and re.match(r"\d", text[at + 1:at + 2]) \
                    and re.search(r"\b\d[\w']*$", text[max(0, at - 32):at]):
                code.append(c)
                at += 1
                continue
            yield from flush()
            end = at + 1
            while end < size and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            yield line, "char" if c == "'" else "string", text[at + 1:end]
            at = end + 1
            code_line = line
            continue
        if not code:
            code_line = line
        if c == "\n":
            yield from flush()
            line += 1
            code_line = line
        else:
            code.append(c)
        at += 1
    yield from flush()


def digit_is_text(before, after):
    """Whether a digit character literal between `before` and `after` (the
    code around it on its line) takes a decimal digit of text apart: c - '0',
    or a range test such as c >= '0'."""
    before, after = before.rstrip(), after.lstrip()
    if before.endswith("-") and not before.endswith("--"):
        return True
    ranges = ("<=", ">=", "<", ">")
    return before.endswith(ranges) and not before.endswith(("<<", ">>", "->")) \
        or after.startswith(ranges) and not after.startswith(("<<", ">>"))


def scan_code_line(text):
    """What the numbers and lengths rules find in a line of code."""
    found = []
    # Whole numbers, written as floats too (999.0, 999.f).
    for number in re.findall(r"(?<![\w.])(\d[\d']*)(?:\.0*)?[fFlLuU]*(?![\w.])", text):
        what = NUMBERS.get(number.replace("'", ""))
        if what:
            found.append(what)
    for pattern in LENGTHS:
        for match in pattern.finditer(text):
            found.append("a message or reply length (%s)" % match.group(0).strip())
    return found


def scan_cpp(text):
    tokens = list(cpp_tokens(text))
    findings = []
    for n, (line, kind, value) in enumerate(tokens):
        if kind == "code":
            findings += [(line, what) for what in scan_code_line(value)]
        elif kind == "string" and MESSAGES.fullmatch(value) or value in ("S", "Q") and kind == "string":
            findings.append((line, 'message bytes "%s"' % value))
        elif kind == "char" and value in ("S", "Q"):
            findings.append((line, "the message byte '%s'" % value))
        elif kind == "char" and value in MESSAGE_BYTES:
            before = tokens[n - 1][2] if n > 0 and tokens[n - 1][0] == line and tokens[n - 1][1] == "code" else ""
            after = tokens[n + 1][2] if n + 1 < len(tokens) and tokens[n + 1][0] == line \
                and tokens[n + 1][1] == "code" else ""
            if not digit_is_text(before, after):
                findings.append((line, "the message byte '%s'" % value))
    return findings


def string_value(token):
    prefix = re.match(r"[A-Za-z]*", token).group(0)
    body = token[len(prefix):]
    quote = body[:3] if body[:3] in ('"""', "'''") else body[:1]
    return prefix.lower(), body[len(quote):len(body) - len(quote)]


def scan_python(text):
    findings = []
    lines = text.splitlines()
    # The code of each line, strings and comments blanked, so that the
    # numbers and lengths rules read code alone.
    code = [list(line) for line in lines]
    try:
        tokens = list(tokenize.generate_tokens(io.StringIO(text).readline))
    except (tokenize.TokenError, SyntaxError) as error:
        return [(1, "cannot be read as Python (%s)" % error)]
    for kind, value, (first, start), (last, end), _ in tokens:
        if kind == tokenize.STRING:
            prefix, body = string_value(value)
            if "f" not in prefix and (MESSAGES.fullmatch(body)
                                      or "b" in prefix and body in ("S", "Q", *MESSAGE_BYTES)):
                findings.append((first, "message bytes %s" % value))
        if kind in (tokenize.STRING, tokenize.COMMENT):
            for line in range(first, last + 1):
                row = code[line - 1]
                lo = start if line == first else 0
                hi = end if line == last else len(row)
                row[lo:hi] = " " * (hi - lo)
    for line, row in enumerate(code, 1):
        findings += [(line, what) for what in scan_code_line("".join(row))]
    return findings


def is_python(path):
    if path.endswith(".py"):
        return True
    if os.path.splitext(path)[1]:
        return False
    try:
        with open(path, "rb") as source:
            first = source.readline(80)
    except OSError:
        return False
    return first.startswith(b"#!") and b"python" in first


def build_folder(root, folder, name):
    """A build's folder: one CMake configured, or a top-level build* folder
    (the repository ignores those), which may hold only what a build keeps
    between runs (the Windows libraries) before it is configured."""
    return (os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))
            or (os.path.samefile(folder, root) and name.startswith("build")))


def sources(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if not f.startswith(".")
                            and not build_folder(root, folder, f))
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            if relative.startswith(HOMES):
                continue
            if name.endswith(CPP_SUFFIXES):
                yield relative, scan_cpp
            elif is_python(path):
                yield relative, scan_python


def check(root):
    """All findings under `root`, as (relative path, line, what), in order."""
    findings = []
    for relative, scan in sources(root):
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            text = source.read()
        findings += [(relative, line, what) for line, what in sorted(scan(text))]
    return findings


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) > 2 or len(argv) == 2 and (argv[1].startswith("-") or not os.path.isdir(argv[1])):
        print("check_literals.py: usage: check_literals.py [ROOT] (ROOT a folder)", file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    findings = check(os.path.normpath(root))
    for relative, line, what in findings:
        print("%s:%d: %s" % (relative, line, what))
    if findings:
        print("the literal check finds %d literal%s outside protocol/" % (len(findings), "" if len(findings) == 1 else "s"))
        return 1
    print("the literal check finds nothing outside protocol/")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

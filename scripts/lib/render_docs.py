"""Renders the Markdown documents as HTML pages for a folder of programs.

usage: render_docs.py [--for windows|linux] SOURCE OUTPUT

SOURCE is the repository's root; OUTPUT receives index.html (the list of the
documents), one page per document (README.md, docs/*.md and the presets'
README), a style sheet and the pictures. Python-Markdown (Debian's
python3-markdown) does the rendering, with GitHub's tables, fenced code and
heading anchors, so that a link to "protocol.md#the-viewers-console" finds
its heading as it does on GitHub.

--for windows leaves out what only a Linux machine with the sources has:
the pages about the checks and the benchmark, which run there alone, and
each stretch of a page between the comment lines <!-- linux --> and
<!-- /linux --> (apt-get, sudo, the .deb, the manual pages, the source
tree). A link to a document becomes a link to its page; a link to another
file of the folder stays relative (the examples lie beside docs\\); a link to
a file of the sources that the folder lacks becomes its plain text.
"""

import argparse
import html
import os
import re
import shutil
import sys

import markdown

# (source, page, title, what it is), in the index's order.
DOCUMENTS = [
    ("README.md", "README.html", "Plasticarium",
     "the guide: the viewer, the panel, the tour, driving it, the session hub"),
    ("docs/panel.md", "panel.html", "The control panel",
     "what each control and key sends, record and replay"),
    ("docs/protocol.md", "protocol.html", "The control protocol",
     "every message and reply, for writing a client of your own"),
    ("docs/deformations.md", "deformations.html", "The deformations",
     "taper, twist, bend and the lattice: formulas and pictures"),
    ("docs/python.md", "python.html", "The Python library",
     "plasticarium for your own programs"),
    ("examples/presets/README.md", "presets.html", "The presets",
     "the named starting points and how they are written"),
    ("docs/performance.md", "performance.html", "Performance",
     "frame time and query latency, and how they are measured"),
    ("docs/robustness.md", "robustness.html", "Robustness",
     "the fuzzing, sanitizer, fault and soak checks"),
]
# Pages of checks that run on Linux alone.
LINUX_ONLY_PAGES = {"docs/performance.md", "docs/robustness.md"}
# Files of the folder beside docs\ that a page may link to.
FOLDER_FILES = ("examples/", "LICENSE", "README.txt", "THIRD-PARTY-NOTICES.txt")

STYLE = """body { font-family: "Segoe UI", "DejaVu Sans", sans-serif; max-width: 52em;
  margin: 2em auto; padding: 0 1em; line-height: 1.5; color: #1f2328; }
code, pre { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 92%; }
pre { background: #f6f8fa; padding: 0.8em; overflow-x: auto; }
code { background: #f6f8fa; padding: 0.1em 0.3em; }
pre code { padding: 0; }
table { border-collapse: collapse; } th, td { border: 1px solid #d0d7de; padding: 0.3em 0.6em; }
img { max-width: 100%; }
nav { margin-bottom: 1.5em; font-size: 90%; }
"""


def slug(text, separator="-"):
    """A heading's anchor as GitHub makes it."""
    text = re.sub(r"<[^>]+>", "", text)
    text = html.unescape(text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", separator)


def without_linux_parts(text):
    return re.sub(r"<!-- linux -->.*?<!-- /linux -->\n?", "", text, flags=re.S)


def page_for(source, documents):
    for document in documents:
        if document[0] == source:
            return document[1]
    return None


def rewrite_links(page_html, source, documents, output):
    """Every href and src of a page made to work from the output folder."""
    here = os.path.dirname(source)

    def target(link):
        if re.match(r"[a-z]+:", link) or link.startswith("#"):
            return link
        path, _, anchor = link.partition("#")
        resolved = os.path.normpath(os.path.join(here, path)).replace(os.sep, "/")
        page = page_for(resolved, documents)
        if page:
            return page + ("#" + anchor if anchor else "")
        if resolved.startswith("docs/pictures/"):
            return resolved[len("docs/"):]
        if resolved.startswith(FOLDER_FILES) and os.path.exists(
                os.path.join(output, "..", resolved)):
            return "../" + resolved
        return None

    def attribute(match):
        name, link = match.group(1), html.unescape(match.group(2))
        new = target(link)
        if new is None:
            return match.group(0)
        return '%s="%s"' % (name, html.escape(new, quote=True))

    # A link whose target the folder lacks keeps its words only.
    def unlink(match):
        link = html.unescape(match.group(1))
        return match.group(0) if target(link) is not None else match.group(2)
    page_html = re.sub(r'<a href="([^"]*)">(.*?)</a>', unlink, page_html, flags=re.S)
    return re.sub(r'\b(href|src)="([^"]*)"', attribute, page_html)


def wrap(title, body, nav):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>%s</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n"
            "<body>\n%s\n%s\n</body>\n</html>\n" % (html.escape(title), nav, body))


def render(source_root, output, system):
    documents = [d for d in DOCUMENTS if system != "windows" or d[0] not in LINUX_ONLY_PAGES]
    os.makedirs(os.path.join(output, "pictures"), exist_ok=True)
    nav = '<nav><a href="index.html">All documents</a></nav>'
    for source, page, title, _ in documents:
        with open(os.path.join(source_root, source), encoding="utf-8") as file:
            text = file.read()
        if system == "windows":
            text = without_linux_parts(text)
        body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"],
                                 extension_configs={"toc": {"slugify": slug}})
        body = rewrite_links(body, source, documents, output)
        with open(os.path.join(output, page), "w", encoding="utf-8", newline="\n") as file:
            file.write(wrap(title, body, nav))
    items = "\n".join('<li><a href="%s">%s</a>: %s</li>' % (page, html.escape(title),
                                                           html.escape(what))
                      for _, page, title, what in documents)
    index = ("<h1>Plasticarium documentation</h1>\n<ul>\n%s\n</ul>\n"
             "<p>Each program also answers <code>--help</code>.</p>" % items)
    with open(os.path.join(output, "index.html"), "w", encoding="utf-8", newline="\n") as file:
        file.write(wrap("Plasticarium documentation", index, ""))
    with open(os.path.join(output, "style.css"), "w", encoding="utf-8", newline="\n") as file:
        file.write(STYLE)
    pictures = os.path.join(source_root, "docs", "pictures")
    for name in sorted(os.listdir(pictures)):
        if name.endswith((".png", ".gif")):
            shutil.copyfile(os.path.join(pictures, name), os.path.join(output, "pictures", name))


def main(argv):
    parser = argparse.ArgumentParser(description="Renders the documents as HTML pages.")
    parser.add_argument("--for", dest="system", choices=("windows", "linux"), default="linux")
    parser.add_argument("source")
    parser.add_argument("output")
    options = parser.parse_args(argv)
    render(options.source, options.output, options.system)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The links of a folder of HTML pages, followed without a browser.

``link_problems(pages, files)`` follows every relative href and src of the
pages ({path: HTML text}, paths relative to the folder, with "/"): each must
name one of `files` (the folder's files, the same way), and an anchor after
"#" an id of the page it names. Returns (problems, links followed), each
problem a line "PAGE: LINK: what is wrong". ``folder_pages(folder)`` reads
such a folder into (pages, files).
"""

import os
import posixpath
import re


def link_problems(pages, files):
    anchors = {page: set(re.findall(r'id="([^"]+)"', text)) for page, text in pages.items()}
    problems = []
    followed = 0
    for page, text in sorted(pages.items()):
        for target in re.findall(r'(?:href|src)="([^"]+)"', text):
            if re.match(r"[a-z]+:", target):
                continue
            followed += 1
            path, _, anchor = target.partition("#")
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(page),
                                                         path or posixpath.basename(page)))
            if resolved not in files:
                problems.append("%s: %s: no file %s" % (page, target, resolved))
            elif anchor and anchor not in anchors.get(resolved, set()):
                problems.append("%s: %s: no anchor %s in %s" % (page, target, anchor, resolved))
    return problems, followed


def folder_pages(folder):
    files = set()
    pages = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            files.add(path)
            if name.endswith(".html"):
                with open(os.path.join(root, name), encoding="utf-8") as page:
                    pages[path] = page.read()
    return pages, files

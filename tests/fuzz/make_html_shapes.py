#!/usr/bin/env python3
"""Writes HTML texts shaped to hurt into the fuzz corpora of the HTML readers: nesting a fuzzer
would never grow a few bytes at a time. The files stay small (a few KB); pass a size to write
larger ones elsewhere for a manual run.

Usage: tests/fuzz/make_html_shapes.py [OUT_DIR [BYTES]]
  default: tests/data/fuzz (crawler_page/ and desc_filter/), about 6 KB each
"""
import os
import struct
import sys

IM = "http://www.taobao.com/webww/ww.php"


def link(n):
    return f'<a href="http://item.taobao.com/item.htm?id={100000 + n}">宝贝{n}</a>'


def nest(levels, open_, close):
    return "".join(open_(i) for i in range(levels)) + "".join(close(i) for i in reversed(range(levels)))


def shapes(size):
    per = lambda piece: max(1, size // len(piece.encode()))
    yield "deep-links", nest(per("<div>" + link(1) + "</div>"), lambda i: "<div>" + link(i), lambda i: "</div>")
    yield "nested-links", nest(min(250, per(link(1) + "<span></span>")),
                               lambda i: f'<a href="http://item.taobao.com/item.htm?id={i}"><span>宝贝{i} ',
                               lambda i: "</span></a>")
    yield "nested-textareas", nest(min(500, per("<textarea>" + link(1) + "</textarea>")),
                                   lambda i: "<textarea>" + link(i).replace("<", "&lt;").replace(">", "&gt;"),
                                   lambda i: "</textarea>")
    yield "nested-contacts", nest(min(250, per(IM * 2 + "<a><img><span><map></map></span></a>")),
                                  lambda i: f'<a href="{IM}?touid=s{i}"><img src="http://amos.im.alisoft.com/online.aw?uid=s{i}"><span><map name=m{i}></map>',
                                  lambda i: "</span></a>")
    yield "stray-end-tags", "<span>" + link(1) + "<div>" * 500 + "</span>" * per("</span>") + "</div>" * 500
    yield "just-past-the-limit", "<div>" * 513 + link(1) + "</div>" * 513
    yield "many-attributes", "<p " + " ".join(f"a{i}=1" for i in range(per(" a10=1"))) + ">x</p>"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "fuzz")
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 6000
    for name, text in shapes(size):
        data = text.encode()
        for target, body in (("crawler_page", data),
                             # desc_filter: a flag word (every HTML step), then the description
                             ("desc_filter", struct.pack("<I", 0x3FFFF) + data)):
            folder = os.path.join(out, target)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"shape-{name}.bin" if target == "desc_filter" else f"shape-{name}.html"), "wb") as f:
                f.write(body)


if __name__ == "__main__":
    main()

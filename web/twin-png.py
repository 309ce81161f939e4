#!/usr/bin/env python3
"""Describes PNG files that differ from another only in their palette, for the site to send once.

Usage: web/twin-png.py OUT.json MOUNT SOURCE.png TWIN.png [TWIN.png...]

Two font atlases of one typeface in two colours hold the same pixels under two palettes: the
same IHDR and IDAT chunks, other PLTE and tRNS ones. The site sends SOURCE whole and, for each
TWIN, only its chunks between IHDR and the first IDAT; the page (tessary-page.js, makeTwins)
writes TWIN back into the program's file system before the program starts, from SOURCE's
signature and IHDR, those chunks, and SOURCE from its first IDAT on.

OUT.json: {"files": [{"path": MOUNT/TWIN, "from": MOUNT/SOURCE, "chunks": BASE64}...]}. A TWIN
whose pixels are not SOURCE's is listed whole instead ({"path", "bytes": BASE64}): the result is
always the very file, which this script checks by making it the same way before it writes.
"""
import base64
import json
import os
import struct
import sys

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    """The chunks of a PNG as (type, start, end) byte ranges of the whole chunk."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    out = []
    at = len(SIGNATURE)
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        end = at + 12 + length
        out.append((data[at + 4:at + 8], at, end))
        at = end
    return out


def split(data):
    """(head: signature and IHDR, palette: the chunks up to the first IDAT, rest: from it on)."""
    parts = chunks(data)
    if not parts or parts[0][0] != b"IHDR":
        raise ValueError("no IHDR first")
    first = next(i for i, c in enumerate(parts) if c[0] == b"IDAT")
    head_end = parts[0][2]
    rest_start = parts[first][1]
    return data[:head_end], data[head_end:rest_start], data[rest_start:]


def describe(source, twin):
    """The twin's entry: its own chunks when the rest is the source's, else the file whole."""
    try:
        head, _, rest = split(source)
        twin_head, palette, twin_rest = split(twin)
    except (ValueError, StopIteration, struct.error):
        return None
    if twin_head != head or twin_rest != rest or head + palette + rest != twin:
        return None
    return palette


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: twin-png.py OUT.json MOUNT SOURCE.png TWIN.png [TWIN.png...]")
    out, mount, source_path, twins = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3], sys.argv[4:]
    with open(source_path, "rb") as f:
        source = f.read()
    listed = []
    for path in twins:
        with open(path, "rb") as f:
            twin = f.read()
        entry = {"path": mount + "/" + os.path.basename(path)}
        palette = describe(source, twin)
        if palette is None:
            entry["bytes"] = base64.b64encode(twin).decode()
        else:
            entry["from"] = mount + "/" + os.path.basename(source_path)
            entry["chunks"] = base64.b64encode(palette).decode()
        listed.append(entry)
    with open(out + ".tmp", "w") as f:
        json.dump({"files": listed}, f, indent=1)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Packs files that the page writes into the program's file system after it has started.

Usage: web/pack.py OUT.data MOUNT FILE...

OUT.data is the files one after another; OUT.json lists them as
{"files": [{"path": MOUNT/NAME, "start": N, "end": N}...]}, in the same order, so that the
page can write each one as soon as its bytes are there.
"""
import json
import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: pack.py OUT.data MOUNT FILE...")
    out, mount, files = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3:]
    listed = []
    offset = 0
    with open(out + ".tmp", "wb") as data:
        for path in files:
            with open(path, "rb") as f:
                content = f.read()
            data.write(content)
            listed.append({"path": mount + "/" + os.path.basename(path), "start": offset,
                           "end": offset + len(content)})
            offset += len(content)
    os.replace(out + ".tmp", out)
    index = os.path.splitext(out)[0] + ".json"
    with open(index, "w") as f:
        json.dump({"files": listed}, f, indent=1)


if __name__ == "__main__":
    main()

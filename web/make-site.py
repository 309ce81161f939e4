#!/usr/bin/env python3
"""Finishes the browser build's site: lists its files and compresses them.

Usage: web/make-site.py SITE_DIR

Writes, into SITE_DIR:
- index.html: the page (index.in.html) with links in its head that start the program's downloads
  (PRELOADED, under the build's version) as soon as its first bytes arrive, before its scripts
  have come and run.
- tessary-build.js: window.tessaryBuild = {"version", "files": {NAME: {"size", "digest"}}}, the
  size and SHA-256 of every file the page and the service worker fetch, and the build's version
  (a digest of that list). The page knows every download's size before it starts from it.
- sw.js: the service worker (sw.in.js) with that version and list stamped in, so that a new build
  is a new worker, which keeps its files under a cache of its own name.
- NAME.gz beside every file that gzip makes at least a tenth smaller, for a server to send as it
  is (Content-Encoding: gzip); zopfli makes them when it is installed, else gzip at level 9.
  .compressed.json records which bytes each was made from, so that only changed files are
  compressed again.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

# What the page never fetches: the worker's template, the made files themselves, test output.
SKIPPED = {"sw.in.js", "sw.js", "tessary-build.js", "index.in.html", "index.html"}
# What the page fetches first, whatever the screen (tessary-page.js: `startup`), in its order.
PRELOADED = ("tessary.wasm", "tessary.js", "tessary.data")
PRELOAD_MARK = "<!--PRELOAD-->"
COMPRESSED = (".wasm", ".js", ".css", ".html", ".json", ".webmanifest", ".data")


def listed(site):
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if name in SKIPPED or name.startswith(".") or name.endswith(".gz") or not os.path.isfile(path):
            continue
        if name.startswith("test-") or name.endswith(".png") and not name.startswith("icon"):
            continue
        yield name, path


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def compress(path, made):
    """Writes PATH.gz unless `made` says it was made from these very bytes."""
    out = path + ".gz"
    name = os.path.basename(path)
    source = digest(path)
    if made.get(name) == source and os.path.exists(out):
        return
    made.pop(name, None)
    if os.path.exists(out):
        os.remove(out)
    if shutil.which("zopfli"):
        with open(out + ".tmp", "wb") as g:
            subprocess.run(["zopfli", "--i10", "-c", path], check=True, stdout=g)
    else:
        with open(path, "rb") as f, gzip.GzipFile(out + ".tmp", "wb", compresslevel=9, mtime=0) as g:
            shutil.copyfileobj(f, g)
    if os.path.getsize(out + ".tmp") <= 0.9 * os.path.getsize(path):
        os.replace(out + ".tmp", out)
        made[name] = source
    else:
        os.remove(out + ".tmp")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-site.py SITE_DIR")
    site = sys.argv[1]
    files = {}
    for name, path in listed(site):
        files[name] = {"size": os.path.getsize(path), "digest": digest(path)[:16]}
    # The page counts as its template: the version it is stamped with cannot be part of its own
    # digest. The worker's own code counts too: a new worker is a new build.
    template = os.path.join(site, "index.in.html")
    files["index.html"] = {"size": os.path.getsize(template), "digest": digest(template)[:16]}
    worker_digest = digest(os.path.join(site, "sw.in.js"))
    version = hashlib.sha256((json.dumps(files, sort_keys=True) + worker_digest).encode()).hexdigest()[:16]
    with open(template) as f:
        page = f.read()
    if PRELOAD_MARK not in page:
        sys.exit("index.in.html: no " + PRELOAD_MARK + " to stamp")
    # As the page's own fetch() asks for them (same address, same-origin credentials), so that
    # it takes over these downloads instead of starting its own.
    links = "\n  ".join('<link rel="preload" href="%s?v=%s" as="fetch" crossorigin="anonymous">' % (name, version)
                        for name in PRELOADED if name in files)
    page_path = os.path.join(site, "index.html")
    with open(page_path + ".tmp", "w") as f:
        f.write(page.replace(PRELOAD_MARK, links))
    os.replace(page_path + ".tmp", page_path)
    files["index.html"] = {"size": os.path.getsize(page_path), "digest": digest(page_path)[:16]}
    build = {"version": version, "files": files}
    text = json.dumps(build, sort_keys=True, indent=1)
    with open(os.path.join(site, "tessary-build.js"), "w") as f:
        f.write("// Made by web/make-site.py: this build's files, their sizes and digests.\n")
        f.write("self.tessaryBuild = " + text + ";\n")
    with open(os.path.join(site, "sw.in.js")) as f:
        worker = f.read()
    if "/*BUILD*/null" not in worker:
        sys.exit("sw.in.js: no /*BUILD*/null to stamp")
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(worker.replace("/*BUILD*/null", text))
    # Which bytes each compressed copy was made from: a copy is made again only when they change.
    record = os.path.join(site, ".compressed.json")
    made = json.load(open(record)) if os.path.exists(record) else {}
    for name in list(files) + ["tessary-build.js", "sw.js"]:
        if name.endswith(COMPRESSED):
            compress(os.path.join(site, name), made)
    with open(record, "w") as f:
        json.dump(made, f, sort_keys=True, indent=1)


if __name__ == "__main__":
    main()

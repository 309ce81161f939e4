#!/usr/bin/env python3
"""Serves the browser build's site as a real host should, for trying it out and for its tests.

Usage: web/serve.py [--bind ADDRESS] [--directory SITE] [PORT]

- A file with a NAME.gz beside it (web/make-site.py makes them) is sent as that copy with
  Content-Encoding: gzip to a browser that accepts gzip: nothing is compressed while serving.
- Byte ranges (Range: bytes=N-) are answered with 206 from the plain file, so that the page can
  resume a download that broke off.
- The program goes as application/wasm, which the browser compiles while it arrives.
- The page, its list of files and the service worker are to be asked for anew on every visit
  (Cache-Control: no-cache); the rest may be kept, the service worker deciding what is current.
"""
import argparse
import email.utils
import http.server
import os
import re

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css",
    ".png": "image/png",
}
ALWAYS_ASK = {"index.html", "sw.js", "tessary-build.js", "tessary.webmanifest"}


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return
        name = os.path.basename(path)
        extension = os.path.splitext(name)[1]
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        wanted = self.headers.get("Range")
        sent = path
        encoding = None
        if accepts and not wanted and os.path.isfile(path + ".gz"):
            sent, encoding = path + ".gz", "gzip"
        size = os.path.getsize(sent)
        start, end, status = 0, size - 1, 200
        if wanted:
            match = re.fullmatch(r"bytes=(\d+)-(\d*)", wanted.strip())
            if not match or int(match.group(1)) >= size:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            start = int(match.group(1))
            end = min(size - 1, int(match.group(2))) if match.group(2) else size - 1
            status = 206
        self.send_response(status)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(path), usegmt=True))
        self.send_header("Cache-Control", "no-cache" if name in ALWAYS_ASK else "public, max-age=3600")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if not body:
            return
        with open(sent, "rb") as f:
            f.seek(start)
            left = end - start + 1
            try:
                while left > 0:
                    block = f.read(min(left, 1 << 16))
                    if not block:
                        break
                    self.wfile.write(block)
                    left -= len(block)
            except (BrokenPipeError, ConnectionResetError):
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--directory", default=os.getcwd())
    parser.add_argument("port", nargs="?", type=int, default=8000)
    options = parser.parse_args()

    def handler(*args, **kwargs):
        return Handler(*args, directory=options.directory, **kwargs)

    server = http.server.ThreadingHTTPServer((options.bind, options.port), handler)
    server.daemon_threads = True
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

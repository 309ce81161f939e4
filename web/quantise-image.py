#!/usr/bin/env python3
"""Makes the browser's copy of one picture: a palette PNG when that is smaller and looks the same.

Usage: web/quantise-image.py IN.png OUT.png

The site sends its pictures over phone links, where every byte before the first frame counts.
pngquant turns a picture into 256 colours only when its own measure of the result stays at 90
or more out of 100 (the eye cannot tell the two apart at that quality); it is tried with and
without dithering, since dithering a smooth gradient costs more bytes than the banding it hides.
The smallest result wins, and the original stays when none is smaller, pngquant is missing or
fails: the site is never worse than the pictures in images/.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: quantise-image.py IN.png OUT.png")
    source, out = sys.argv[1], sys.argv[2]
    best = source
    with tempfile.TemporaryDirectory() as work:
        if shutil.which("pngquant"):
            for name, extra in (("dithered.png", []), ("flat.png", ["--nofs"])):
                made = os.path.join(work, name)
                result = subprocess.run(
                    ["pngquant", "--quality=90-100", "--speed=1", "--strip", "--force",
                     "--output", made, *extra, "--", source],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # 98 and 99: the result would be larger or below the quality asked for.
                if result.returncode == 0 and os.path.getsize(made) < os.path.getsize(best):
                    best = made
        shutil.copyfile(best, out + ".tmp")
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()

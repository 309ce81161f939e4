"""Reading the puzzle files for the review tools (tools/check-content validates them).

A puzzle's ID is its file's stem and line, `level07:12`, the form the review
sheets use; `number` is its place in its level or theme, counted from 1.
"""

import os
from dataclasses import dataclass, field

LEVELS_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "levels")


@dataclass
class Puzzle:
    stem: str          # level07, themes02
    line: int
    number: int
    theme: str = None  # the theme's name, None in a level
    words: list = field(default_factory=list)

    @property
    def id(self):
        return f"{self.stem}:{self.line}"

    @property
    def answer(self):
        return self.words[0]

    @property
    def clues(self):
        return self.words[1:]

    @property
    def kind(self):
        return "theme" if self.stem.startswith("themes") else "level"

    @property
    def pack(self):
        """The level's or theme's number."""
        return int(self.stem.lstrip("levlthms"))


def content_files(folder=LEVELS_DIR, files=None):
    """The content files to read: the named ones, or every level and theme file in order."""
    if files:
        return list(files)
    names = sorted(n for n in os.listdir(folder)
                   if n.endswith(".txt") and (n.startswith("level") or n.startswith("themes")))
    names.sort(key=lambda n: (n.startswith("themes"), n))
    return [os.path.join(folder, n) for n in names]


def read_file(path):
    """(theme name or None, [Puzzle]) of one file; comments and blank lines are skipped."""
    stem = os.path.basename(path)[:-4]
    theme, puzzles = None, []
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("name: "):
                theme = line[len("name: "):]
                continue
            puzzles.append(Puzzle(stem, line_no, len(puzzles) + 1, theme, line.split()))
    return theme, puzzles


def read_puzzles(folder=LEVELS_DIR, files=None):
    for path in content_files(folder, files):
        yield from read_file(path)[1]

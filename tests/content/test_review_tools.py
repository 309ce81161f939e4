#!/usr/bin/env python3
"""Tests for the puzzle review tools: tools/category-check (rival answers and
the reviewer's verdicts) and tools/difficulty (the measure and the deal).

They run on a small fixture WordNet and fixture content folders, so they
depend neither on the shipped puzzles nor on the Debian word lists.

Run from the repository root:  python3 tests/content/test_review_tools.py
"""

import contextlib
import importlib.machinery
import io
import itertools
import os
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools")
sys.path.insert(0, TOOLS)

import lexicon  # noqa: E402
import rivals  # noqa: E402


def load_tool(name):
    path = os.path.join(TOOLS, name)
    module = types.ModuleType(name.replace("-", "_"))
    module.__file__ = path
    importlib.machinery.SourceFileLoader(module.__name__, path).exec_module(module)
    return module


category_check = load_tool("category-check")
difficulty = load_tool("difficulty")

# A few synsets in WordNet's data-file layout: offset, lexicographer file,
# part of speech, word count (hex), words with lex ids, pointers, gloss.
SYNSETS = [
    ("00000001", ["entity"], [], "that which exists"),
    ("00000002", ["flower", "bloom"], [("@", "00000001"), ("~", "00000003"), ("~", "00000005")],
     "a plant cultivated for its blooms; worn in a corsage"),
    ("00000003", ["orchid"], [("@", "00000002")], "plant of the orchid family; often tropical"),
    ("00000004", ["bird"], [("@", "00000001"), ("~", "00000006")], "warm-blooded egg-laying vertebrate"),
    ("00000005", ["tulip"], [("@", "00000002")], "a spring bulb grown in holland"),
    ("00000006", ["wren"], [("@", "00000004")], "small brown songbird"),
    ("00000007", ["tree"], [("@", "00000001")], "a tall perennial woody plant"),
]
COUNTS = {"flower": 40, "bird": 60, "tree": 90, "tulip": 2}
PLAIN = "entity flower bloom orchid bird tulip wren tree corsage tropical exotic holland song".split()


def write_wordnet(base):
    wordnet = os.path.join(base, "wordnet")
    os.mkdir(wordnet)
    data, index = [], {}
    for offset, words, pointers, gloss in SYNSETS:
        fields = [offset, "05", "n", f"{len(words):02x}"]
        for w in words:
            fields += [w, "0"]
            index.setdefault(w, []).append(offset)
        fields.append(f"{len(pointers):03d}")
        for symbol, target in pointers:
            fields += [symbol, target, "n", "0000"]
        data.append(" ".join(fields) + " | " + gloss)
    files = {
        "data.noun": "\n".join(data) + "\n",
        "index.noun": "".join(f"{w} n {len(o)} 0 {len(o)} 0 {' '.join(o)}\n"
                              for w, o in sorted(index.items())),
        "cntlist.rev": "".join(f"{w}%1:05:00:: 1 {n}\n" for w, n in COUNTS.items()),
        "noun.exc": "",
    }
    for part in ("verb", "adj", "adv"):
        files[f"data.{part}"] = files[f"index.{part}"] = files[f"{part}.exc"] = ""
    for name, text in files.items():
        with open(os.path.join(wordnet, name), "w") as f:
            f.write(text)
    words = os.path.join(base, "words")
    with open(words, "w") as f:
        f.write("\n".join(PLAIN + ["songbird", "Holland"]) + "\n")
    return lexicon.Lexicon(wordnet, words)


class FixtureCase(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.base = tmp.name
        self.lex = write_wordnet(self.base)


class RivalsTest(FixtureCase):
    def test_candidates_are_near_words_of_the_answers_length(self):
        found = rivals.puzzle_candidates(self.lex, "orchid", ["corsage", "bloom", "tropical", "exotic"])
        # flower and entity are categories of orchid, six letters like it; tulip
        # (a sibling) is shorter; bloom is a clue, never a rival.
        self.assertEqual(found, {"flower": "category", "entity": "category"})
        # The category's other word counts too, and a word outside the plain
        # word list (songbird is in it, sparrow is not) never does.
        self.assertEqual(rivals.puzzle_candidates(self.lex, "tulip", ["a", "b", "c", "d"]),
                         {"bloom": "category"})
        self.assertEqual(rivals.puzzle_candidates(self.lex, "wren", ["small"]), {"bird": "category"})

    def test_ties_and_closeness(self):
        clues = ["corsage", "bloom", "tropical", "exotic"]
        mine, rows = rivals.review(self.lex, "orchid", clues)
        self.assertEqual(mine, {"bloom": "relation", "tropical": "gloss"})
        word, source, ties = rows[0]
        self.assertEqual((word, source), ("flower", "category"))
        self.assertEqual(ties, {"corsage": "gloss", "bloom": "gloss"})
        cases = [
            # source, candidate's ties, answer's ties, close?
            ("category", 2, 0, True),
            ("category", 1, 0, False),
            ("category", 2, 4, False),   # the answer is tied to far more clues
            ("sibling", 2, 0, False),    # other sources need three ties
            ("sibling", 3, 3, True),
        ]
        for source, theirs, own, close in cases:
            with self.subTest(source=source, theirs=theirs, own=own):
                self.assertEqual(rivals.is_close(dict.fromkeys(range(own)), source,
                                                 dict.fromkeys(range(theirs))), close)

    def test_compound_ties_and_commonness(self):
        self.assertEqual(self.lex.link("bird", "song"), "compound")   # songbird
        self.assertIsNone(self.lex.link("tree", "exotic"))
        self.assertGreater(self.lex.commonness("tree"), self.lex.commonness("tulip"))
        self.assertEqual(self.lex.commonness("wren"), self.lex.commonness("unheardof"))


class CategoryCheckTest(FixtureCase):
    def content(self, line):
        folder = os.path.join(self.base, "levels")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "level01.txt"), "w") as f:
            f.write(f"# level 1\n{line}\n")
        return folder

    def run_check(self, verdicts, line="orchid corsage bloom tropical exotic"):
        folder = self.content(line)
        path = os.path.join(self.base, "verdicts.txt")
        with open(path, "w") as f:
            f.write(verdicts)
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stderr(err):
            code = category_check.main(["--dir", folder, "--verdicts", path], lex=self.lex, out=out)
        return code, out.getvalue(), err.getvalue()

    def test_verdicts_decide_the_exit_status(self):
        cases = [
            ("no verdict yet", "", 1, "   ??", "1 not judged yet"),
            ("judged no rival", "orchid flower no: bloom corsage exotic tropical\n", 0, "   no",
             "1 judged no rival"),
            ("judged a fair rival", "# head\n\norchid flower fair: exotic tropical bloom corsage\n",
             1, "   fair", "1 judged fair rivals"),
            ("a verdict on other clues does not count",
             "orchid flower no: bloom corsage exotic vase\n", 1, "   ??", "1 not judged yet"),
        ]
        for what, verdicts, code, mark, summary in cases:
            with self.subTest(what):
                got, out, _ = self.run_check(verdicts)
                self.assertEqual(got, code, out)
                self.assertIn(f"flower       category    2: corsage=gloss bloom=gloss{mark}", out)
                self.assertIn(summary, out.splitlines()[-1])

    def test_a_puzzle_without_close_rivals_passes(self):
        # bird is tied to one clue only (songbird), wren to two (its gloss).
        code, out, _ = self.run_check("", line="wren small brown song nest")
        self.assertEqual(code, 0)
        self.assertEqual(out.splitlines()[-1],
                         "1 puzzles, 1 candidates, 0 close in 0 puzzles: 0 judged no rival, "
                         "0 judged fair rivals, 0 not judged yet")

    def test_bad_verdict_lines_are_refused(self):
        for line in ("orchid flower maybe: bloom corsage exotic tropical\n",
                     "orchid flower no bloom corsage exotic tropical\n",
                     "orchid flower no: bloom corsage exotic\n"):
            with self.subTest(line=line):
                code, _, err = self.run_check(line)
                self.assertEqual(code, 2)
                self.assertIn("verdicts.txt:1: write ANSWER CANDIDATE fair|no", err)


# Fixture answers for the deal: puzzle i gets 3 to 8 letters, its number in
# base 20 written in consonants and padded, so every answer is different.
def fixture_answer(i):
    letters = "bcdfghjklmnpqrstvwxz"
    digits = "".join(letters[(i // 20 ** k) % 20] for k in range(3))
    return digits + "y" * (i % 6)


class DifficultyTest(FixtureCase):
    def write_set(self, repeat=None):
        folder = os.path.join(self.base, "set")
        os.mkdir(folder)
        clues = ("".join(p) for p in itertools.product("aeiou", repeat=6))
        puzzles = [[fixture_answer(i)] + [next(clues) for _ in range(4)] for i in range(40 * 40)]
        # The places the game's tests use, and a repeated answer.
        puzzles[0][0], puzzles[20][0], puzzles[37 * 40 + 39][0] = "sun", "tree", "grandmother"
        # Two pinned answers away from their places, as after a hand edit.
        puzzles[2][0], puzzles[700][0] = "dog", "cat"
        if repeat:
            puzzles[100][0] = puzzles[101][0] = puzzles[102][0] = repeat
        for n in range(40):
            with open(os.path.join(folder, f"level{n + 1:02d}.txt"), "w") as f:
                f.write(f"# level {n + 1}\n")
                f.write("".join(" ".join(p) + "\n" for p in puzzles[n * 40:(n + 1) * 40]))
        theme = [[a] + [next(clues) for _ in range(4)] for a in
                 ("qqqqqqqqq", "zz", "xxxxx", "vvvvvvv", "ww")]
        with open(os.path.join(folder, "themes01.txt"), "w") as f:
            f.write("name: Kitchen\n" + "".join(" ".join(p) + "\n" for p in theme))
        return folder

    def test_arrange_deals_rising_levels_and_keeps_the_pinned_places(self):
        folder = self.write_set(repeat="mmmmmm")
        difficulty.arrange(difficulty.Content(folder, self.lex))
        content = difficulty.Content(folder, self.lex)
        levels = dict((difficulty.level_number(p), pz) for p, pz in content.levels())
        self.assertEqual(sorted(levels), list(range(1, 41)))
        self.assertTrue(all(len(pz) == 40 for pz in levels.values()))
        self.assertEqual(sum(len(pz) for pz in levels.values()), 1600)
        self.assertEqual(levels[1][0].answer, "sun")
        self.assertEqual(levels[1][1].answer, "cat")
        self.assertEqual(levels[1][2].answer, "dog")
        self.assertEqual(levels[1][20].answer, "tree")
        self.assertEqual(levels[38][39].answer, "grandmother")
        # Apart from the pinned ones, every puzzle of a level is at most as hard
        # as every puzzle of the next.
        loose = {n: [content.score(p) for i, p in enumerate(pz)
                     if difficulty.PINNED.get((n, i + 1)) != p.answer] for n, pz in levels.items()}
        for n in range(1, 40):
            self.assertLessEqual(max(loose[n]), min(loose[n + 1]), f"level {n}")
        for n, puzzles in levels.items():
            answers = [p.answer for p in puzzles]
            self.assertEqual(len(answers), len(set(answers)), f"level {n} repeats an answer")
            self.assertEqual(loose[n], sorted(loose[n]), f"level {n} is not in rising order")
        (_, theme, puzzles), = content.themes()
        self.assertEqual(theme, "Kitchen")
        # Shorter first; equal measures keep the words' order.
        self.assertEqual([p.answer for p in puzzles], ["ww", "zz", "xxxxx", "vvvvvvv", "qqqqqqqqq"])
        with open(os.path.join(folder, "level02.txt")) as f:
            self.assertEqual(f.readline(), "# level 2\n")

    def test_report_writes_between_the_markers(self):
        folder = self.write_set()
        page = os.path.join(self.base, "page.md")
        with open(page, "w") as f:
            f.write("intro\n<!-- difficulty table: start -->\nold\n<!-- difficulty table: end -->\nend\n")
        self.assertEqual(difficulty.main(["report", "--dir", folder, "--markdown", page], lex=self.lex), 0)
        with open(page) as f:
            text = f.read()
        self.assertTrue(text.startswith("intro\n<!-- difficulty table: start -->\n| level | difficulty |"))
        self.assertTrue(text.endswith("<!-- difficulty table: end -->\nend\n"))
        self.assertNotIn("old", text)
        self.assertEqual(len([l for l in text.splitlines() if l[:3] in {f"| {d}" for d in "123456789"}]), 40)
        self.assertIn("does not rise at every step.", text)
        with open(page, "w") as f:
            f.write("no markers\n")
        with contextlib.redirect_stderr(io.StringIO()) as err:
            self.assertEqual(difficulty.main(["report", "--dir", folder, "--markdown", page],
                                             lex=self.lex), 2)
        self.assertIn("has no '<!-- difficulty table: start -->'", err.getvalue())


if __name__ == "__main__":
    unittest.main()

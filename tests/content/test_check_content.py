#!/usr/bin/env python3
"""Tests for tools/check-content, the checker of Tessary's puzzle files.

Each test builds a small content folder in a temporary directory and runs
the checker on it with small fixture word lists, so the tests neither depend
on the shipped puzzles nor on the Debian word lists (one test uses those
when they are installed).

Run from the repository root:  python3 tests/content/test_check_content.py
"""

import contextlib
import importlib.machinery
import io
import itertools
import os
import re
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tools", "check-content")


def load_checker():
    loader = importlib.machinery.SourceFileLoader("check_content", SCRIPT)
    module = types.ModuleType("check_content")
    module.__file__ = SCRIPT
    loader.exec_module(module)
    return module


checker = load_checker()

# Filler puzzles that break no rule: answers are four different consonants,
# clues six vowels, so no clue is inside an answer or the other way round,
# and every answer and clue set is used once.
ANSWERS = ["".join(p) for p in itertools.permutations("bcdfghjklm", 4)]
CLUES = ["".join(p) for p in itertools.product("aeiou", repeat=6)]


def filler(index):
    clues = " ".join(CLUES[4 * index + k] for k in range(4))
    return f"{ANSWERS[index]} {clues}"


# Words the case lines below use, as the fixture word list knows them.
CASE_WORDS = """sun moon star sky day night sol fire heat noon sunlight bedroom bed
be pillow sheet ox nasa don't 1969 aaabbbcccddd aaa abcdefghijk aaaaab
abcdefghijklmno""".split()

LINE_RE = re.compile(r"(?P<file>[^:]+):(?P<line>\d+): (?:(?P<warning>warning): )?"
                     r"(?P<rule>[a-z-]+): (?P<message>.+)")


class Result:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err
        self.lines = out.splitlines()
        self.errors, self.warnings = [], []
        for line in self.lines:
            if line.startswith("answer lengths"):
                break
            m = LINE_RE.fullmatch(line)
            if not m:
                raise AssertionError(f"badly formed checker line: {line!r}")
            entry = (os.path.basename(m["file"]), int(m["line"]), m["rule"])
            (self.warnings if m["warning"] else self.errors).append(entry)

    def rules(self, which="errors"):
        return {rule for _, _, rule in getattr(self, which)}


class CheckerCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lists = tempfile.TemporaryDirectory()
        base = cls._lists.name
        cls.dict_path = os.path.join(base, "words")
        with open(cls.dict_path, "w") as f:
            f.write("\n".join(ANSWERS + CLUES + CASE_WORDS) + "\n")
        cls.wordnet_dir = os.path.join(base, "wordnet")
        os.mkdir(cls.wordnet_dir)
        header = "  1 This software and database is provided\n  2 by Princeton\n"
        files = {
            "index.noun": header + "ice_cream n 1 1 @ 1 0 07609840\nwalrus n 1 1 @ 1 0 02081571\n",
            "noun.exc": "geese goose\n",
            "verb.exc": "ran run\n",
        }
        for part in checker.WORDNET_PARTS:
            for name in (f"index.{part}", f"{part}.exc"):
                with open(os.path.join(cls.wordnet_dir, name), "w") as f:
                    f.write(files.get(name, header))

    @classmethod
    def tearDownClass(cls):
        cls._lists.cleanup()

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.next_filler = 0
        self.write_raw("allowed-words.txt", b"# reviewed words\nwalkable\n")

    def fillers(self, n):
        start = self.next_filler
        self.next_filler += n
        return [filler(i) for i in range(start, start + n)]

    def write_raw(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def write(self, name, lines):
        return self.write_raw(name, ("\n".join(lines) + "\n").encode("utf-8"))

    def level(self, name="level01.txt", cases=(), at=4):
        """A level file of 40 puzzles with `cases` in place of fillers from line `at`."""
        lines = self.fillers(40 - len(cases))
        lines[at - 1:at - 1] = list(cases)
        return self.write(name, lines)

    def theme(self, name="themes01.txt", title="Kitchen", cases=()):
        lines = ([f"name: {title}"] if title is not None else []) + list(cases)
        lines += self.fillers(50 - len(cases))
        return self.write(name, lines)

    def run_checker(self, *args, dict_path=None):
        out, err = io.StringIO(), io.StringIO()
        code = checker.main(list(args), dict_path=dict_path or self.dict_path,
                            wordnet_dir=self.wordnet_dir, out=out, err=err)
        return Result(code, out.getvalue(), err.getvalue())

    def check(self, *files):
        return self.run_checker("--dir", self.dir, *files)

    def full_set(self, names=("Kitchen", "Wildlife", "Sports Arena",
                              "Music Studio", "Outdoors", "Science")):
        for n in range(1, 41):
            self.level(f"level{n:02d}.txt")
        for n, title in enumerate(names, 1):
            self.theme(f"themes{n:02d}.txt", title)


class PuzzleLineTest(CheckerCase):
    # (puzzle line, errors expected on it, warnings expected on it)
    CASES = [
        ("sun moon star sky day", set(), set()),
        ("sun moon star sky", {"word-count"}, set()),
        ("sun moon star sky day night", {"word-count"}, set()),
        ("Sun moon star sky day", {"answer-chars"}, set()),
        ("ox moon star sky day", {"answer-length"}, set()),
        ("aaabbbcccddd moon star sky day", {"answer-length"}, set()),
        ("aaa moon star sky day", {"answer-letters"}, set()),
        ("abcdefghijk moon star sky day", {"answer-letters"}, set()),
        ("aaaaab moon star sky day", {"answer-repeat"}, set()),
        ("sun NASA star sky day", set(), set()),
        ("sun Moon star sky day", {"clue-case"}, set()),
        ("sun moon don't sky day", set(), set()),
        ("sun moon 1969 sky day", set(), set()),
        ("sun moon don\u2019t sky day", {"clue-chars"}, set()),
        ("sun moon st-ar sky day", {"clue-chars"}, set()),
        ("sun moon caf\u00e9 sky day", {"clue-chars"}, set()),
        ("sun MP3 star sky day", {"clue-chars"}, set()),
        ("sun moon\u00a0star sky day fire", {"clue-chars"}, set()),
        ("sun moon abcdefghijklmno sky day", {"clue-length"}, set()),
        ("sun moon moon sky day", {"clue-repeat"}, set()),
        ("sun moon MOON sky day", {"clue-repeat"}, set()),
        ("sun sun star sky day", {"answer-as-clue"}, set()),
        ("sun sunlight star sky day", {"giveaway"}, set()),
        ("bedroom bed pillow sheet night", set(), {"answer-contains-clue"}),
        ("bedroom be pillow sheet night", set(), set()),
        ("zzxq moon star sky day", {"unknown-word"}, set()),
        ("sun moon zzxq sky day", {"unknown-word"}, set()),
        ("sun moon geese sky day", set(), set()),
        ("sun moon walrus sky ran", set(), set()),
        ("sun moon walkable sky day", set(), set()),
        ("sun moon star sky day ", {"trailing-blank"}, set()),
        (" sun moon star sky day", {"leading-blank"}, set()),
        ("sun  moon star sky day", {"double-blank"}, set()),
        ("sun\tmoon star sky day", {"tab"}, set()),
    ]

    def test_each_line_breaks_only_its_rule(self):
        for line, errors, warnings in self.CASES:
            with self.subTest(line=line):
                self.next_filler = 0
                path = self.level(cases=[line], at=4)
                result = self.check(path)
                self.assertEqual(result.rules("errors"), errors, result.out)
                self.assertEqual(result.rules("warnings"), warnings, result.out)
                for _, lineno, _ in result.errors + result.warnings:
                    self.assertEqual(lineno, 4)
                self.assertEqual(result.code, 1 if errors else 0)
                self.assertEqual(result.lines[-1], f"{len(result.errors)} errors" if errors else "ok")


class NonPuzzleLineTest(CheckerCase):
    # (extra line that is not a puzzle, errors expected on it)
    CASES = [
        ("# a comment", set()),
        ("", set()),
        ("# a comment ", {"trailing-blank"}),
        ("#  two blanks", {"double-blank"}),
        ("   ", {"trailing-blank"}),
        ("name: Kitchen", {"theme-name"}),
    ]

    def test_lines_between_puzzles(self):
        for extra, errors in self.CASES:
            with self.subTest(line=extra):
                self.next_filler = 0
                lines = self.fillers(40)
                lines.insert(3, extra)
                result = self.check(self.write("level01.txt", lines))
                self.assertEqual(result.rules(), errors, result.out)
                self.assertTrue(all(lineno == 4 for _, lineno, _ in result.errors))


class WholeFileTest(CheckerCase):
    def clean_bytes(self):
        return ("# level\n" + "\n".join(self.fillers(40)) + "\n").encode()

    # (how the file is made from a clean one, expected errors as (line, rule))
    CASES = [
        ("bom", lambda d: b"\xef\xbb\xbf" + d, {(1, "bom")}),
        ("crlf", lambda d: d.replace(b"\n", b"\r\n"), {(1, "crlf")}),
        ("no final line end", lambda d: d[:-1], {(41, "final-newline")}),
        ("bad utf-8", lambda d: d.replace(b"# level", b"# lev\xffel"), {(1, "encoding")}),
        ("39 puzzles", lambda d: d[:d.rindex(b"\n", 0, len(d) - 1) + 1], {(40, "puzzle-count")}),
        ("41 puzzles", lambda d: d + filler(900).encode() + b"\n", {(42, "puzzle-count")}),
        ("empty", lambda d: b"", {(1, "puzzle-count")}),
    ]

    def test_file_level_breaches(self):
        for label, make, expected in self.CASES:
            with self.subTest(case=label):
                self.next_filler = 0
                path = self.write_raw("level01.txt", make(self.clean_bytes()))
                result = self.check(path)
                self.assertEqual({(n, r) for _, n, r in result.errors}, expected, result.out)

    def test_bom_and_crlf_do_not_hide_content_rules(self):
        data = b"\xef\xbb\xbf" + self.clean_bytes().replace(b"\n", b"\r\n")
        data = data.replace(ANSWERS[0].encode(), b"Bad", 1)
        result = self.check(self.write_raw("level01.txt", data))
        self.assertEqual(result.rules(), {"bom", "crlf", "answer-chars"}, result.out)


class ThemeNameTest(CheckerCase):
    # (name line, or None for none; expected errors)
    CASES = [
        ("Kitchen", set()),
        ("Deep Sea 2000", set()),
        (None, {"theme-name"}),
        ("kitchen", {"theme-name"}),
        ("Cook", {"theme-name"}),
        ("Fourteen Chars", {"theme-name"}),
        ("Tea-Time", {"theme-name"}),
    ]

    def test_name_rules(self):
        for title, errors in self.CASES:
            with self.subTest(name=title):
                self.next_filler = 0
                result = self.check(self.theme(title=title))
                self.assertEqual(result.rules(), errors, result.out)

    def test_name_line_must_be_written_exactly(self):
        lines = ["# theme", "name:Kitchen"] + self.fillers(50)
        result = self.check(self.write("themes01.txt", lines))
        self.assertEqual(result.errors, [("themes01.txt", 2, "theme-name")])

    def test_name_after_a_puzzle_is_misplaced(self):
        lines = self.fillers(1) + ["name: Kitchen"] + self.fillers(49)
        result = self.check(self.write("themes01.txt", lines))
        self.assertEqual(result.errors, [("themes01.txt", 1, "theme-name"),
                                         ("themes01.txt", 2, "theme-name")])

    def test_theme_needs_fifty_puzzles(self):
        lines = ["name: Kitchen"] + self.fillers(40)
        result = self.check(self.write("themes01.txt", lines))
        self.assertEqual(result.rules(), {"puzzle-count"})

    def test_names_differ(self):
        a = self.theme("themes01.txt", "Kitchen")
        b = self.theme("themes02.txt", "KITCHEN")
        result = self.check(a, b)
        self.assertEqual(result.errors, [("themes02.txt", 1, "theme-name-dup")])

    def test_long_names_only_for_themes_three_and_four(self):
        cases = [
            (("Kitchen", "Wildlife", "Sports Arena", "Music Studio", "Outdoors", "Science"), []),
            (("Kitchen", "Wildlife", "Sports", "Music Studio", "Outdoors", "Science"),
             [("themes03.txt", 1, "theme-name-length")]),
            (("Kitchen", "Wild Things", "Sports Arena", "Music Studio", "Outdoors", "Science"),
             [("themes02.txt", 1, "theme-name-length")]),
        ]
        for names, errors in cases:
            with self.subTest(names=names):
                self.next_filler = 0
                paths = [self.theme(f"themes{n:02d}.txt", t) for n, t in enumerate(names, 1)]
                self.assertEqual(self.check(*paths).errors, errors)
                # Without all six the layout rule is not applied.
                self.assertEqual(self.check(*paths[1:]).errors, [])


class AcrossFilesTest(CheckerCase):
    def two_levels(self, first, second):
        a = self.level("level01.txt", cases=first)
        b = self.level("level02.txt", cases=second)
        return self.check(a, b)

    def test_same_clue_set_in_any_order(self):
        # A repeated clue set is one error, not also a shared-clue warning.
        for again in ("sol day sky star moon", "sun day sky star moon"):
            with self.subTest(again=again):
                self.next_filler = 0
                result = self.two_levels(["sun moon star sky day"], [again])
                self.assertEqual(result.errors, [("level02.txt", 4, "duplicate-clues")])
                self.assertEqual(result.warnings, [])

    def test_answer_used_at_most_three_times(self):
        c = CLUES[-40:]
        uses = [f"sun {' '.join(c[4 * i:4 * i + 4])}" for i in range(4)]
        three = self.two_levels(uses[:2], uses[2:3])
        self.assertEqual(three.errors, [])
        four = self.two_levels(uses[:2], uses[2:4])
        self.assertEqual(four.errors, [("level02.txt", 5, "answer-count")])

    def test_recurring_answer_sharing_a_clue_warns(self):
        result = self.two_levels(["sun moon star sky day"], ["sun moon fire heat noon"])
        self.assertEqual(result.errors, [])
        self.assertEqual(result.warnings, [("level02.txt", 4, "shared-clue")])
        self.assertEqual(result.code, 0)

    def test_only_the_named_files_are_compared(self):
        a = self.level("level01.txt", cases=["sun moon star sky day"])
        self.level("level02.txt", cases=["sol day sky star moon"])
        self.assertEqual(self.check(a).errors, [])


class FullSetTest(CheckerCase):
    def test_clean_set_passes_with_length_table(self):
        self.full_set()
        result = self.check()
        self.assertEqual((result.code, result.errors, result.warnings), (0, [], []), result.out)
        self.assertEqual(result.lines[-1], "ok")
        table = {line.split()[0]: line.split() for line in result.lines
                 if re.match(r"\s+(\d+|total)\s", line)}
        # Every filler answer has 4 letters: far off target, flagged, not failing.
        self.assertEqual(table["4"], ["4", "1600", "382", "*", "300", "36", "*"])
        self.assertEqual(table["total"], ["total", "1600", "1600", "300", "300"])

    def test_missing_and_extra_files(self):
        self.full_set()
        os.remove(os.path.join(self.dir, "level17.txt"))
        self.level("level41.txt")
        result = self.check()
        self.assertEqual(result.errors, [("level17.txt", 1, "missing-file")])
        self.assertEqual(result.warnings, [("level41.txt", 1, "extra-file")])
        self.assertEqual((result.code, result.lines[-1]), (1, "1 errors"))
        # The target stays the one for the whole game, not for the files found.
        total = next(line.split() for line in result.lines if line.strip().startswith("total"))
        self.assertEqual(total, ["total", "1560", "1600", "300", "300"])


class CommandLineTest(CheckerCase):
    def test_bad_usage_exits_2(self):
        level = self.level()
        for args in (["--bogus"], ["--dir", os.path.join(self.dir, "nope")],
                     [os.path.join(self.dir, "notes.txt")],
                     [os.path.join(self.dir, "level02.txt")], ["--dir", self.dir, level, "--x"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_checker(*args).code, 2)

    def test_missing_word_list_names_the_packages(self):
        result = self.run_checker("--dir", self.dir, self.level(),
                                  dict_path=os.path.join(self.dir, "no-such-list"))
        self.assertEqual(result.code, 1)
        self.assertIn("apt-get install wamerican wordnet-base", result.err)
        self.assertIn("no-such-list", result.err)

    def test_script_runs_standalone(self):
        proc = subprocess.run([sys.executable, SCRIPT, "--bogus"], capture_output=True, text=True)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("usage:", proc.stderr)


class WordListTest(CheckerCase):
    def test_fixture_wordnet_parsing(self):
        known = checker.load_words(self.dict_path, self.wordnet_dir)
        for word, expected in [("walrus", True), ("geese", True), ("ran", True),
                               ("ice_cream", False), ("ice", False)]:
            with self.subTest(word=word):
                self.assertEqual(word in known, expected)

    @unittest.skipUnless(os.path.isfile(checker.DICT_PATH) and os.path.isdir(checker.WORDNET_DIR),
                         "Debian wamerican / wordnet-base not installed")
    def test_debian_word_lists(self):
        known = checker.load_words()
        for word, expected in [("sunlight", True), ("geese", True), ("don't", True),
                               ("nasa", True), ("ice_cream", False), ("zzxq", False)]:
            with self.subTest(word=word):
                self.assertEqual(word in known, expected)


if __name__ == "__main__":
    unittest.main()

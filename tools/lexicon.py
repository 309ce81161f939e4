"""A small reader of the WordNet database and the word list, for the review tools.

The review tools ask three things of a word: what it is a kind of (and what is a
kind of it), which words it is tied to (glosses, relations, compounds), and how
common it is.  WordNet answers the first two; for the third its sense-tagged
counts (cntlist.rev, how often each sense was met in a tagged corpus) and the
number of senses stand in for a word frequency, since no frequency list ships
with the machine.

Only the Debian packages wordnet-base (/usr/share/wordnet) and wamerican
(/usr/share/dict/american-english) are read.  Everything is loaded once, lazily,
into plain dictionaries; a test may build a Lexicon on a fixture folder.
"""

import math
import os
import re

WORDNET_DIR = "/usr/share/wordnet"
DICT_PATH = "/usr/share/dict/american-english"
PARTS = {"n": "noun", "v": "verb", "a": "adj", "r": "adv"}

# Pointers that tie two synsets closely enough that a clue on one side is a
# clue for the other: kinds, parts, members, substances, derivations, similar
# and see-also, attributes, domains and causes.
NEAR_POINTERS = {"@", "@i", "~", "~i", "#m", "#s", "#p", "%m", "%s", "%p", "+", "&", "^",
                 "=", ";c", "-c", ";r", "-r", ";u", "-u", ">", "*", "$"}
HYPERNYM_POINTERS = {"@", "@i"}
# Glosses of rare senses are long and tie a word to nearly anything.
GLOSS_SENSES = 3
HYPONYM_POINTERS = {"~", "~i"}

# Detachment rules of WordNet's own morphology, by part of speech.
SUFFIXES = {
    "n": [("s", ""), ("ses", "s"), ("xes", "x"), ("zes", "z"), ("ches", "ch"),
          ("shes", "sh"), ("men", "man"), ("ies", "y")],
    "v": [("s", ""), ("ies", "y"), ("es", "e"), ("es", ""), ("ed", "e"), ("ed", ""),
          ("ing", "e"), ("ing", "")],
    "a": [("er", ""), ("est", ""), ("er", "e"), ("est", "e")],
    "r": [],
}

GLOSS_WORD_RE = re.compile(r"[a-z][a-z'-]*")
# Words too common in glosses to say anything about a link.
GLOSS_STOP = set("""a an the of or and to in on for with by from as at is are be been
being was were that which who whom whose this these those it its their his her
one ones any some such not no used use usually often especially e g i etc something
someone somebody person thing things kind type form part having has have made make
very more most than into out up down over under small large similar other another
resembling consisting containing especially esp also either each many much""".split())


class Synset:
    __slots__ = ("key", "words", "pointers", "gloss")

    def __init__(self, key, words, pointers, gloss):
        self.key = key            # (pos, offset)
        self.words = words        # lemmas, lower-case, '_' for blanks
        self.pointers = pointers  # [(symbol, (pos, offset))]
        self.gloss = gloss


class Lexicon:
    def __init__(self, wordnet_dir=WORDNET_DIR, dict_path=DICT_PATH):
        self.wordnet_dir = wordnet_dir
        self.dict_path = dict_path
        self._synsets = None
        self._index = None
        self._exceptions = None
        self._counts = None
        self._words = None
        self._plain = None
        self._gloss_words = {}
        self._gloss_counts = None

    # -- loading ----------------------------------------------------------

    def _load(self):
        if self._synsets is not None:
            return
        self._synsets, self._index, self._exceptions = {}, {}, {}
        for pos, part in PARTS.items():
            self._load_data(pos, os.path.join(self.wordnet_dir, f"data.{part}"))
            self._load_index(pos, os.path.join(self.wordnet_dir, f"index.{part}"))
            exc = os.path.join(self.wordnet_dir, f"{part}.exc")
            if os.path.isfile(exc):
                with open(exc, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        fields = line.split()
                        if len(fields) >= 2:
                            self._exceptions.setdefault((pos, fields[0]), []).extend(fields[1:])

    def _load_data(self, pos, path):
        if not os.path.isfile(path):
            return
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("  "):
                    continue
                head, _, gloss = line.partition("|")
                fields = head.split()
                if len(fields) < 4:
                    continue
                offset = fields[0]
                count = int(fields[3], 16)
                words = [re.sub(r"\(.*\)$", "", fields[4 + 2 * i]).lower() for i in range(count)]
                at = 4 + 2 * count
                npointers = int(fields[at])
                pointers = []
                for i in range(npointers):
                    symbol, target, target_pos = fields[at + 1 + 4 * i: at + 4 + 4 * i]
                    target_pos = "a" if target_pos == "s" else target_pos
                    pointers.append((symbol, (target_pos, target)))
                self._synsets[(pos, offset)] = Synset((pos, offset), words, pointers, gloss.strip())

    def _load_index(self, pos, path):
        if not os.path.isfile(path):
            return
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("  "):
                    continue
                fields = line.split()
                if len(fields) < 4:
                    continue
                lemma, count = fields[0], int(fields[2])
                self._index[(pos, lemma)] = [(pos, o) for o in fields[len(fields) - count:]]

    def _load_counts(self):
        if self._counts is not None:
            return
        self._counts = {}
        path = os.path.join(self.wordnet_dir, "cntlist.rev")
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    fields = line.split()
                    if len(fields) == 3:
                        lemma = fields[0].split("%", 1)[0].lower()
                        self._counts[lemma] = self._counts.get(lemma, 0) + int(fields[2])

    def words(self):
        """Every single word known to the word list or to WordNet."""
        if self._words is None:
            self._load()
            known = set()
            if os.path.isfile(self.dict_path):
                with open(self.dict_path, encoding="utf-8", errors="replace") as f:
                    known = {line.strip().lower() for line in f if line.strip()}
            known |= {lemma for _, lemma in self._index}
            self._words = known
        return self._words

    def plain_words(self):
        """The word list's lower-case entries: words a player can be expected to know."""
        if self._plain is None:
            plain = set()
            if os.path.isfile(self.dict_path):
                with open(self.dict_path, encoding="utf-8", errors="replace") as f:
                    plain = {w for w in (line.strip() for line in f) if w.isalpha() and w.islower()}
            self._plain = plain
        return self._plain

    # -- lookups ----------------------------------------------------------

    def base_forms(self, word, pos=None):
        """The dictionary forms of `word` (itself included when WordNet knows it)."""
        self._load()
        word = word.lower()
        out = []
        for p in ([pos] if pos else PARTS):
            if (p, word) in self._index:
                out.append(word)
            out.extend(self._exceptions.get((p, word), []))
            for suffix, ending in SUFFIXES[p]:
                if word.endswith(suffix) and len(word) > len(suffix) + 1:
                    base = word[: len(word) - len(suffix)] + ending
                    if (p, base) in self._index:
                        out.append(base)
        seen = []
        for w in out:
            if w not in seen:
                seen.append(w)
        return seen

    def synsets(self, word, pos=None):
        self._load()
        out = []
        for base in self.base_forms(word, pos) or [word.lower()]:
            for p in ([pos] if pos else PARTS):
                for key in self._index.get((p, base), []):
                    if key in self._synsets and key not in out:
                        out.append(key)
        return out

    def main_synsets(self, word, senses):
        """The first `senses` synsets of each part of speech of the word."""
        out = []
        for pos in PARTS:
            out.extend(self.synsets(word, pos)[:senses])
        return out

    def synset(self, key):
        self._load()
        return self._synsets[key]

    def is_mainly_noun(self, word):
        """Whether the word has at least as many noun senses as other senses."""
        nouns = len(self.synsets(word, "n"))
        return nouns > 0 and nouns >= len(self.synsets(word)) - nouns

    def senses(self, word):
        """How many senses WordNet gives the word, over all parts of speech."""
        return len(self.synsets(word))

    def count(self, word):
        """Sense-tagged corpus count of the word (its base forms added up)."""
        self._load_counts()
        forms = self.base_forms(word) or [word.lower()]
        return max(self._counts.get(f, 0) for f in forms)

    def gloss_count(self, word):
        """How often the word (any of its forms) is used in WordNet's own
        definitions and examples: a common word is one that others are
        explained with."""
        if self._gloss_counts is None:
            self._load()
            counts = {}
            for synset in self._synsets.values():
                for token in GLOSS_WORD_RE.findall(synset.gloss.lower()):
                    counts[token] = counts.get(token, 0) + 1
            self._gloss_counts = counts
        word = word.lower()
        forms = set(self.base_forms(word)) | {word}
        return sum(self._gloss_counts.get(f, 0) for f in forms)

    def commonness(self, word):
        """A frequency stand-in from three counts, each taken as a logarithm:
        the sense-tagged corpus count, the uses in WordNet's glosses and the
        number of senses beyond the first.

        0 for a word WordNet has never met and that has one sense; about 20
        for the commonest words (man, time, make).
        """
        return (math.log1p(self.count(word)) + math.log1p(self.gloss_count(word))
                + math.log1p(max(self.senses(word) - 1, 0)))

    def related(self, key, symbols):
        return [target for symbol, target in self.synset(key).pointers
                if symbol in symbols and target in self._synsets]

    def ancestors(self, word, depth, pos="n", senses=2):
        """Lemmas of the hypernyms of the word's first senses, up to `depth` steps."""
        seen, frontier, out = set(), list(self.synsets(word, pos)[:senses]), []
        for _ in range(depth):
            nxt = []
            for key in frontier:
                for up in self.related(key, HYPERNYM_POINTERS):
                    if up not in seen:
                        seen.add(up)
                        nxt.append(up)
                        out.extend(self.synset(up).words)
            frontier = nxt
        return out

    def descendants(self, word, pos="n"):
        """Lemmas of the direct hyponyms of the word's synsets."""
        out = []
        for key in self.synsets(word, pos):
            for down in self.related(key, HYPONYM_POINTERS):
                out.extend(self.synset(down).words)
        return out

    def siblings(self, word, pos="n", senses=1):
        """Lemmas that share a direct hypernym with one of the word's first senses."""
        out = []
        for key in self.synsets(word, pos)[:senses]:
            for up in self.related(key, HYPERNYM_POINTERS):
                for down in self.related(up, HYPONYM_POINTERS):
                    if down != key:
                        out.extend(self.synset(down).words)
        return out

    def synonyms(self, word):
        out = []
        for key in self.synsets(word):
            out.extend(self.synset(key).words)
        return out

    def gloss_words(self, word, senses=GLOSS_SENSES):
        """Base forms of the content words in the glosses of the word's main senses
        (WordNet lists the senses of each part of speech commonest first)."""
        word = word.lower()
        if (word, senses) not in self._gloss_words:
            found = set()
            for key in self.main_synsets(word, senses):
                for token in GLOSS_WORD_RE.findall(self.synset(key).gloss.lower()):
                    if token in GLOSS_STOP or len(token) < 3:
                        continue
                    found.add(token)
                    found.update(self.base_forms(token))
            self._gloss_words[(word, senses)] = found
        return self._gloss_words[(word, senses)]

    def near_keys(self, word):
        """The word's synsets and the synsets one close pointer away."""
        keys = set()
        for key in self.main_synsets(word, GLOSS_SENSES):
            keys.add(key)
            keys.update(self.related(key, NEAR_POINTERS))
        return keys

    def compound(self, a, b):
        """The joined word or phrase of a and b (either order), if known."""
        known = self.words()
        for first, second in ((a, b), (b, a)):
            for joined in (first + second, f"{first}_{second}", f"{first}-{second}"):
                if joined in known:
                    return joined
        return None

    def link(self, word, clue):
        """Why the clue points at the word, or None: the first tie found."""
        word, clue = word.lower(), clue.lower()
        if self.compound(word, clue):
            return "compound"
        clue_forms = set(self.base_forms(clue)) | {clue}
        word_forms = set(self.base_forms(word)) | {word}
        if clue_forms & self.gloss_words(word):
            return "gloss"
        if word_forms & self.gloss_words(clue):
            return "gloss"
        mine = set(self.synsets(word))
        if mine & self.near_keys(clue) or set(self.synsets(clue)) & self.near_keys(word):
            return "relation"
        return None

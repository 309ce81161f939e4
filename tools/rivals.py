"""Rival answers of a puzzle: words of the answer's length that sit next to it.

A fair player who reads four clues and counts the slots may type the answer's
own category word (flower for orchid, bird for wren), a word of the same
category, a narrower kind, a synonym, or a noun from the answer's definition,
whenever it is as long as the answer.  This module lists those words and
counts how many of the four clues each one is tied to (see Lexicon.link), so
that a reviewer can judge the ones that come close.
"""

import re

WORD_RE = re.compile(r"[a-z]+")

# Where a candidate comes from, in the order a candidate is labelled when it
# comes from several places.
SOURCES = ("category", "synonym", "narrower", "sibling", "definition")
CATEGORY_DEPTH = 4
DEFINITION_SENSES = 2
# A category word or synonym fits whatever its answer fits, though the ties
# seen in WordNet miss some; a word of another source must show more ties.
CLOSE_TIES = {"category": 2, "synonym": 2}
CLOSE_TIES_OTHER = 3


def puzzle_candidates(lex, answer, clues):
    """{candidate: source} of same-length words near the answer, never a clue."""
    answer = answer.lower()
    n = len(answer)
    plain = lex.plain_words()
    taken = {answer} | {c.lower() for c in clues} | set(lex.base_forms(answer))
    found = {}

    def add(words, source):
        for w in words:
            w = w.lower()
            if (len(w) == n and WORD_RE.fullmatch(w) and w in plain and w not in taken
                    and w not in found):
                found[w] = source

    add(lex.ancestors(answer, CATEGORY_DEPTH), "category")
    add(lex.synonyms(answer), "synonym")
    add(lex.descendants(answer), "narrower")
    add(lex.siblings(answer), "sibling")
    add((w for w in lex.gloss_words(answer, DEFINITION_SENSES)
         if w in lex.base_forms(w, "n") and lex.is_mainly_noun(w)), "definition")
    return found


def fits(lex, word, clues):
    """The clues tied to the word, as {clue: kind of tie}."""
    out = {}
    for clue in clues:
        why = lex.link(word, clue)
        if why:
            out[clue] = why
    return out


def review(lex, answer, clues):
    """(answer's ties, [(candidate, source, ties)]) with the closest candidates first."""
    mine = fits(lex, answer, clues)
    rows = []
    for word, source in puzzle_candidates(lex, answer, clues).items():
        rows.append((word, source, fits(lex, word, clues)))
    rows.sort(key=lambda r: (-len(r[2]), SOURCES.index(r[1]), r[0]))
    return mine, rows


def is_close(answer_ties, source, candidate_ties):
    """A candidate worth a reviewer's judgement: tied to enough clues for its
    source, and to no fewer than the answer is, less one."""
    need = CLOSE_TIES.get(source, CLOSE_TIES_OTHER)
    return len(candidate_ties) >= need and len(candidate_ties) >= len(answer_ties) - 1

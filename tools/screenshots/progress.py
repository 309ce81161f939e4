#!/usr/bin/env python3
"""Gives the box store in DATA_DIR/userSettings.sqlite the progress the screenshots show.

Usage: progress.py DATA_DIR

The store must exist already (a first run writes every key with its default); only values are
changed, in the store's own form (kind 1: boolean, 2: number).
"""
import sqlite3
import sys

PROGRESS = {
    "numOpens": 4,  # a later start: no welcome
    "showedTutorial": True,
    "numWins": 97,
    "coins": 1250,
    "level01PuzzlesCompleted": 40,
    "level01Score": 3712,
    "level01IsCompleted": True,
    "level02PuzzlesCompleted": 40,
    "level02Score": 3650,
    "level02IsCompleted": True,
    "level03PuzzlesCompleted": 17,
    "level03Score": 1580,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    db = sqlite3.connect(sys.argv[1] + "/userSettings.sqlite")
    with db:
        for key, value in PROGRESS.items():
            kind = 1 if isinstance(value, bool) else 2
            changed = db.execute("UPDATE userSettings SET kind = ?, value = ? WHERE key = ?",
                                 (kind, int(value), key)).rowcount
            if changed != 1:
                sys.exit("progress.py: the store has no key " + key)
    db.close()


if __name__ == "__main__":
    main()

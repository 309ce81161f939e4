# Shared by the install checks: sourced, not run.

# fail MESSAGE: says what went wrong and stops the check.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# play_to_win PROGRAM ANSWER WORK: plays puzzle 1 of level 1 headless by typing ANSWER, from the
# folder the caller is in, and fails unless the trace shows the puzzle solved.
play_to_win() {
    local program=$1 answer=$2 work=$3
    mkdir -p "$work"
    {
        echo "wait 1000"
        local i
        for ((i = 0; i < ${#answer}; i++)); do echo "key ${answer:i:1}"; done
        echo "wait 1500"
    } >"$work/win.txt"
    SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$program" --headless --clock 1700000000 \
        --open level:1:1 --data-dir "$work/progress" --script "$work/win.txt" \
        --trace "$work/trace.jsonl" || fail "$program ended with status $?"
    grep -q '"ev":"analytics","name":"puzzleCompleted"' "$work/trace.jsonl" ||
        fail "$program: no win after typing $answer; its trace:$(printf '\n'; cat "$work/trace.jsonl")"
    grep -q '"ev":"sound","name":"right"' "$work/trace.jsonl" ||
        fail "$program: the win played no sound"
}

# check_manpage PAGE.6.gz PROGRAM: fails unless the manual page says what PROGRAM --help prints,
# word for word and in the same order (its headings in capitals), after its NAME section.
check_manpage() {
    local page=$1 program=$2
    [ -f "$page" ] || fail "no manual page at $page"
    "$program" --help | python3 -c '
import gzip, re, sys
page = gzip.open(sys.argv[1], "rt", encoding="utf-8").read()
# Roff to words: requests go, headings stay, font changes and escapes print what they stand for.
kept = [l[4:] if l.startswith(".SH ") else l for l in page.split("\n")
        if l.startswith(".SH ") or not l.startswith(".")]
words = re.sub(r"\\f[BIR]|\\&", "", "\n".join(kept)).replace("\\-", "-").split()
if words[:1] != ["NAME"] or "SYNOPSIS" not in words:
    sys.exit("the page does not start with NAME and SYNOPSIS")
words = words[words.index("SYNOPSIS"):]
lines = sys.stdin.read().split("\n")
usage = lines[0].split()
if usage[:1] != ["Usage:"]:
    sys.exit("--help does not start with a usage line")
wanted = ["SYNOPSIS"] + usage[1:] + ["DESCRIPTION"]
for line in lines[1:]:
    heading = line.endswith(":") and not line.startswith(" ")
    wanted += (line[:-1].upper() if heading else line).split()
for i, (got, want) in enumerate(zip(words, wanted)):
    if got != want:
        sys.exit("the page has %r where --help has %r, after: %s"
                 % (got, want, " ".join(wanted[max(0, i - 8):i])))
if len(words) != len(wanted):
    sys.exit("the page has %d words and --help %d" % (len(words), len(wanted)))
' "$page" || fail "the manual page $page does not say what --help says"
}

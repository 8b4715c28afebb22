#!/usr/bin/env bash
# Formats the same 10,000 generated references in APA with FolvaneCitationEngine
# and with pandoc's citeproc and the APA style of the CSL styles package, and
# prints references per second for both and their ratio. A formatter that
# fails, or leaves references out, fails the bench: a "FAILED" line on
# standard error and status 1, never a rate of 0.
# Usage: bench/citation_bench.sh [build-dir]
# Needs: pandoc, citation-style-language-styles (Debian), python3.
set -euo pipefail

build=${1:-build}
engine="$build/bin/FolvaneCitationEngine"
csl=/usr/share/citation-style-language/styles/apa.csl
count=10000

if [ ! -x "$engine" ]; then
    echo "citation_bench: no engine at $engine (build it first)" >&2
    exit 1
fi
if ! command -v pandoc > /dev/null || [ ! -f "$csl" ]; then
    echo "citation_bench: needs pandoc and $csl (apt-get install pandoc citation-style-language-styles)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same books for both: the engine's book list and CSL JSON.
python3 - "$work" "$count" <<'EOF'
import base64, json, plistlib, random, sys
work, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(20240203)
given = ["Mara", "Tobias", "Ida", "Anna Maria", "Paul Oskar", "Lena", "Jon", "Tomas"]
family = ["Quint", "Lenk", "Sorel", "Kessler", "Brandt", "Ortiz", "Roe", "Moss"]
words = ["layered", "grids", "rivers", "quiet", "rooms", "of", "the", "north", "tiles", "at", "scale", "shape"]
kinds = [("jrnalart", "article-journal"), ("monogrph", "book"), ("monogrphchp", "chapter"),
         ("webpage", "webpage"), ("confpaper", "paper-conference")]
books, items = [], []
for i in range(count):
    kind, csl_type = kinds[i % len(kinds)]
    names = [(rnd.choice(given), rnd.choice(family)) for _ in range(rnd.randint(1, 4))]
    title = " ".join(rnd.choice(words) for _ in range(rnd.randint(3, 7))).capitalize()
    year, month, day = rnd.randint(1990, 2023), rnd.randint(1, 12), rnd.randint(1, 28)
    container = "Journal of " + rnd.choice(words).capitalize()
    volume, issue = str(rnd.randint(1, 60)), str(rnd.randint(1, 12))
    first = rnd.randint(1, 400)
    pages = f"{first}-{first + rnd.randint(1, 30)}"
    doi = f"10.{rnd.randint(1000, 9999)}/b{i}"
    cit = (f"<citdata><jrnlName>{container}</jrnlName><volume>{volume}</volume>"
           f"<issue>{issue}</issue><pgrng>{pages}</pgrng><confloc>Lisbon</confloc></citdata>")
    b64 = base64.b64encode(cit.encode()).decode()
    books.append({"title": title, "type": kind, "date": f"{year:04}-{month:02}-{day:02}",
                  "publisher": "Delta Press", "source": f"https://example.org/{i}",
                  "creator": [f"{g} {f}" for g, f in names],
                  "identifier": [f"DOI|{doi}"] if kind == "jrnalart" else [],
                  "citdata": "\n".join(b64[j:j + 76] for j in range(0, len(b64), 76))})
    item = {"id": f"b{i}", "type": csl_type, "title": title,
            "author": [{"family": f, "given": g} for g, f in names],
            "issued": {"date-parts": [[year, month, day]]}, "publisher": "Delta Press",
            "URL": f"https://example.org/{i}", "container-title": container,
            "volume": volume, "issue": issue, "page": pages, "event-place": "Lisbon"}
    if kind == "jrnalart":
        item["DOI"] = doi
    items.append(item)
with open(f"{work}/books.plist", "wb") as f:
    plistlib.dump({"books": books}, f)
with open(f"{work}/books.json", "w") as f:
    json.dump(items, f)
with open(f"{work}/doc.md", "w") as f:
    f.write("---\nnocite: |\n  @*\n---\n")
EOF

fail() {
    echo "citation_bench: FAILED: $*" >&2
    exit 1
}

# Wall, user and system seconds of a command (name, its standard output's
# file, the command), its own standard error kept apart. A command that
# fails fails the bench, with what it said.
TIMEFORMAT='%R %U %S'
timed() {
    local name=$1 out=$2 status=0
    shift 2
    { time "$@" > "$out" 2> "$work/$name.err"; } 2> "$work/$name.time" || status=$?
    if [ "$status" -ne 0 ]; then
        sed 's/^/  /' "$work/$name.err" >&2
        fail "$(basename "$1") ended with status $status"
    fi
}
wall() { cut -d' ' -f1 "$work/$1.time"; }
processor() { awk '{ printf "%.3f", $2 + $3 }' "$work/$1.time"; }
# References per second; nothing when there is no rate to give (no
# reference, or no time measured).
rate() {
    python3 -c "import sys; n, s = int(sys.argv[1]), float(sys.argv[2]); print(f'{n / s:.0f}' if n > 0 and s > 0 else '')" "$1" "$2"
}

timed engine "$work/engine.xml" "$engine" -path "$work/books.plist" -style quernfield.apaCitationStyle
# The references that are there: <cit> elements whose Base64 holds a text.
engine_refs=$(python3 -c '
import base64, re, sys
data = open(sys.argv[1], "rb").read()
cits = re.findall(rb"<cit>(.*?)</cit>", data, re.S)
print(sum(1 for c in cits if base64.b64decode(b"".join(c.split())).strip()))
' "$work/engine.xml")
if [ "$engine_refs" -ne "$count" ]; then
    sed 's/^/  /' "$work/engine.err" >&2
    fail "FolvaneCitationEngine formatted $engine_refs of $count references"
fi

timed pandoc /dev/null pandoc "$work/doc.md" --citeproc --bibliography "$work/books.json" --csl "$csl" -t plain --wrap=none -o "$work/pandoc.txt"
pandoc_refs=$(grep -c "[^[:space:]]" "$work/pandoc.txt" || true)
[ "$pandoc_refs" -gt 0 ] || fail "pandoc formatted no reference"

engine_rate=$(rate "$engine_refs" "$(wall engine)")
pandoc_rate=$(rate "$pandoc_refs" "$(wall pandoc)")
[ -n "$engine_rate" ] && [ "$engine_rate" != 0 ] || fail "no rate for FolvaneCitationEngine (wall time $(wall engine) s)"
[ -n "$pandoc_rate" ] && [ "$pandoc_rate" != 0 ] || fail "no rate for pandoc (wall time $(wall pandoc) s)"
echo "citation_bench: $count generated references in APA (wall, and processor time in brackets)"
echo "  FolvaneCitationEngine:        $engine_refs references in $(wall engine) s ($(processor engine) s), $engine_rate references/s"
echo "  $(pandoc --version | head -1) citeproc: $pandoc_refs references in $(wall pandoc) s ($(processor pandoc) s), $pandoc_rate references/s"
python3 -c "import sys; print(f'  ratio (engine / pandoc): {float(sys.argv[1]) / float(sys.argv[2]):.1f}')" "$engine_rate" "$pandoc_rate"

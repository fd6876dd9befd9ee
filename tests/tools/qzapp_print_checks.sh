#!/usr/bin/env bash
# qzapp print: pages printed through the print manager in language processes, checked with
# poppler's pdfinfo and pdftotext: the page range, an empty document, two processes taking the
# printer in turn, a held job gathering two print-outs, previews handed to the viewer.
# usage: qzapp_print_checks.sh QZAPP
set -euo pipefail
QZAPP="$(realpath "$1")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pages() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }
has_line() { grep -qxF -- "$2" <<<"$1" || fail "no line '$2' in: $1"; }

# Pages 3 and 4 of five: two pages, their texts only, the others processed and dropped.
out="$("$QZAPP" print --to "$WORK/range.pdf" --pages 5 --range 3-4)"
[ "$(pages "$WORK/range.pdf")" = "2" ] || fail "range 3-4: $(pages "$WORK/range.pdf") pages"
text="$(pdftotext "$WORK/range.pdf" -)"
grep -q "page 3" <<<"$text" && grep -q "page 4" <<<"$text" || fail "pages 3 and 4 missing"
! grep -qE "page [125]" <<<"$text" || fail "a page outside the range was printed"
for line in "[test_PageRange] begin document 3 - 4" "[test_PageRange] processing page 1" "[test_PageRange] processing page 2" \
	"[test_PageRange] printing page 3" "[test_PageRange] printing page 4" "[test_PageRange] processing page 5" \
	"[test_PageRange] printed pages : 2" "process 1 error: 0"; do
	has_line "$out" "$line"
done
"$QZAPP" print --to "$WORK/all.pdf" --pages 5 --range 0-0 >/dev/null
[ "$(pages "$WORK/all.pdf")" = "5" ] || fail "range 0-0 prints every page"

# A document without pages is cancelled: no file, error 128.
status=0
out="$("$QZAPP" print --to "$WORK/none.pdf" --pages 0)" || status=$?
[ "$status" = "1" ] || fail "an empty document exits $status"
has_line "$out" "process 1 error: 128"
[ ! -e "$WORK/none.pdf" ] || fail "an empty document left a file"

# Two processes: whole documents each, the second waiting for the first.
mkdir "$WORK/two"
out="$("$QZAPP" print --to "$WORK/two" --pages 3 --processes 2)"
has_line "$out" "process 2 waits for process 1"
for n in 1 2; do
	[ "$(pages "$WORK/two/process-$n.pdf")" = "3" ] || fail "process $n: $(pages "$WORK/two/process-$n.pdf") pages"
	grep -q "process $n" <<<"$(pdftotext "$WORK/two/process-$n.pdf" -)" || fail "process $n's file holds another's pages"
done

# A held job: two print-outs of one process in one document named after the job.
"$QZAPP" print --to "$WORK/job.pdf" --pages 2 --job --runs 2 >/dev/null
[ "$(pages "$WORK/job.pdf")" = "4" ] || fail "the held job has $(pages "$WORK/job.pdf") pages"
pdfinfo "$WORK/job.pdf" | grep -q "^Title: *Print job 0$" || fail "the held job is not named from its list and counter"

# Previews: written under the cache folder, one job folder after the other, and opened.
mkdir -p "$WORK/bin" "$WORK/cache"
printf '#!/bin/sh\necho "$1" >> "%s/opened.txt"\n' "$WORK" > "$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
for run in 1 2; do
	XDG_CACHE_HOME="$WORK/cache" PATH="$WORK/bin:$PATH" "$QZAPP" print --preview --pages 2 >/dev/null
done
for _ in $(seq 50); do [ "$(wc -l < "$WORK/opened.txt" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.1; done
root="$WORK/cache/qz/qz/PrintPreview"
for n in 1 2; do
	shown="$(sed -n "${n}p" "$WORK/opened.txt")"
	case "$shown" in "file://$root/$n/"*"/Preview.pdf") ;; *) fail "preview $n opened '$shown'" ;; esac
	[ "$(pages "${shown#file://}")" = "2" ] || fail "preview $n is no two-page PDF"
done
[ "$(stat -c %a "$root")" = "700" ] || fail "the previews' folder is open to others"
status=0
XDG_CACHE_HOME="$WORK/cache" PATH="$WORK/bin:$PATH" "$QZAPP" print --preview --pages 2 --range 5-6 >/dev/null || status=$?
[ "$(wc -l < "$WORK/opened.txt")" = "2" ] || fail "an empty preview was shown"

# The PDF printer: the file it is asked for, in its format, and no work file left beside it.
mkdir -p "$WORK/pdfp"
"$QZAPP" print --to "$WORK/pdfp/Out.pdf" --pages 2 --autosave 0 >/dev/null
[ "$(pages "$WORK/pdfp/Out.pdf")" = "2" ] || fail "the PDF printer's PDF has $(pages "$WORK/pdfp/Out.pdf") pages"
"$QZAPP" print --to "$WORK/pdfp/Out.pdf" --pages 2 --autosave 1 >/dev/null
[ "$(identify -format '%m %wx%h' "$WORK/pdfp/Out.png" 2>/dev/null)" = "PNG 595x842" ] || fail "format 1 is no A4 PNG"
"$QZAPP" print --to "$WORK/pdfp/Out.pdf" --pages 2 --autosave 14 >/dev/null
xmllint --noout "$WORK/pdfp/Out.svg" 2>/dev/null || fail "format 14 is no SVG xmllint reads"
"$QZAPP" print --to "$WORK/pdfp/Out.pdf" --pages 2 --autosave 6 >/dev/null
[ "$(head -c 4 "$WORK/pdfp/Out.ps")" = "%!PS" ] || fail "format 6 does not start %!PS"
out="$("$QZAPP" print --to "$WORK/pdfp/Bad.pdf" --pages 1 --autosave 3)" || true
grep -q "refuses format 3" <<<"$out" || fail "format 3 was not refused"
[ -z "$(ls "$WORK/pdfp" | grep 'printing' || true)" ] || fail "work files left beside the outputs: $(ls "$WORK/pdfp")"

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "qzapp print checks passed"

#!/usr/bin/env bash
# The drafts' quality on the real pages with ground truth: tesseract's own
# paragraphs (its command's hOCR, made here) beside the drafts, plain and
# fitted leave-one-out. Usage: bench/draft_quality.sh BUILD_DIR (a build
# with VELD_BUILD_BENCH=ON); the corpus is ../shared/corpus beside the
# checkout, or $VELD_CORPUS_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: draft_quality.sh BUILD_DIR}
corpus=${VELD_CORPUS_DIR:-$root/../shared/corpus}
if [ ! -d "$corpus/pages" ]; then
  echo "draft_quality.sh: no corpus at $corpus (set VELD_CORPUS_DIR)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
add() {  # SET IMAGE TRUTH
  local stem
  stem=$(basename "${2%.*}")
  tesseract "$2" "$work/$stem" --psm 3 hocr >/dev/null 2>&1
  args+=("$1" "$2" "$3" "$work/$stem.hocr")
}
truth=$root/bench/draft-truth
add print "$corpus/pages/ocrmypdf_congress.jpg" "$truth/ocrmypdf_congress.xml"
add print "$corpus/pages/ocrmypdf_LinnSequencer.jpg" "$truth/ocrmypdf_LinnSequencer.xml"
add hand "$corpus/pages/kraken_170025120000003,0074.jpg" "$corpus/page/transkribus_notarial-0074.xml"
# The same two printed pages as a project marks them that takes a whole
# text block or column for one region and leaves running heads out.
add blocks "$corpus/pages/ocrmypdf_congress.jpg" "$truth/blocks/ocrmypdf_congress.xml"
add blocks "$corpus/pages/ocrmypdf_LinnSequencer.jpg" "$truth/blocks/ocrmypdf_LinnSequencer.xml"
"$build/bench/veld_draft_quality" "${args[@]}"

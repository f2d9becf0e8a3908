#!/usr/bin/env bash
# Installs what is missing, builds the tool and its tests, and runs every test.
# GUI tests start X servers of their own: no display is needed.
# Then runs the whole suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzzers of the annotation reader, the
# page-content reading order, the COCO writer and reader, the image reader,
# the region matcher and the layout engine's files briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --tests
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$(nproc)"
(cd build/test && ctest --output-on-failure -j"$(nproc)")

# The sanitized suite. The leak suppressions name system libraries only.
# Qt's GLX integration stays off here: the tool asks HighGUI for no OpenGL
# window, and Mesa's GLX set-up keeps memory whose stack, in a driver it has
# unloaded by the end, no suppression could name.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$(nproc)"
(cd build/sanitize && QT_XCB_GL_INTEGRATION=none ctest --output-on-failure -j"$(nproc)")

# Short fuzzing runs, with clang and the sanitizers.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELD_FUZZ=ON -DVELD_SANITIZE=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target annotation_file_fuzzer coordinate_list_fuzzer \
  page_file_fuzzer coco_set_fuzzer coco_file_fuzzer page_reading_order_fuzzer \
  decode_image_fuzzer box_matching_fuzzer engine_file_fuzzer
(cd build/fuzz && ctest --output-on-failure -j"$(nproc)")

#!/usr/bin/env bash
# A bounded soak of the draw (default 180 seconds): thousands of draws over
# 300 photos of mixed sizes, Start and Stop at random intervals, resident
# memory sampled. Prints its figures; exits non-zero on a fault or growth.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build/tests/soak "${1:-180}"

#!/usr/bin/env bash
# Builds the pages with Vite into the given folder (outside web/, so that
# several build trees never share an output).
#   build_pages.sh <web folder> <output folder>
set -euo pipefail
web=$1
out=$2
# The Node that scripts/setup chose (the machine's, or one in build/node).
source "$(dirname "$0")/../../scripts/node-env"
if ! tovlane_use_node "$(cd "$(dirname "$0")/../.." && pwd)"; then
  echo "build_pages: the pages need Node 20.19 or later; run scripts/setup to install one into build/node" >&2
  exit 1
fi
cd "$web"
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund >/dev/null
fi
npm run --silent build -- --logLevel warn --outDir "$out" --emptyOutDir

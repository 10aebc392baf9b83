#!/usr/bin/env bash
# Builds the pages with Vite into the given folder (outside web/, so that
# several build trees never share an output).
#   build_pages.sh <web folder> <output folder>
set -euo pipefail
web=$1
out=$2
cd "$web"
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund >/dev/null
fi
npm run --silent build -- --logLevel warn --outDir "$out" --emptyOutDir

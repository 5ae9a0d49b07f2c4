#!/usr/bin/env bash
# Holds the C++ lines a change touches to the layout of .clang-format; the rest
# of the tree keeps its hand-made layout until someone edits it.
#   scripts/check-format.sh [BASE]        lists what differs from BASE (default: the
#                                         first parent of HEAD) and fails if anything does
#   scripts/check-format.sh --fix [BASE]  lays out those lines in the work tree
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && { fix=1; shift; }
base=${1:-HEAD^}
git rev-parse -q --verify "$base^{commit}" >/dev/null || { echo "check-format: no $base to compare with"; exit 0; }
formatter=$(command -v clang-format-diff-14 || command -v clang-format-diff || true)
[ -n "$formatter" ] || { echo "check-format: clang-format is not installed (scripts/install-deps.sh)"; exit 1; }
diff_args=(-U0 --no-color "$base")
[ "$fix" = 1 ] || diff_args+=(HEAD)
patch=$(git diff "${diff_args[@]}" -- '*.cpp' '*.h' | "$formatter" -p1 -binary "$(command -v clang-format-14 || command -v clang-format)" $([ "$fix" = 1 ] && echo -i) || true)
if [ "$fix" = 1 ]; then exit 0; fi
if [ -n "$patch" ]; then
  printf '%s\n' "$patch"
  echo "check-format: the lines above differ from .clang-format; scripts/check-format.sh --fix $base lays them out"
  exit 1
fi
echo "check-format: the lines changed since $base follow .clang-format"

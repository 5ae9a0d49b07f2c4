#!/usr/bin/env bash
# moc behind a cache, for builds of the same sources in another clone (CI
# builds a fresh clone every time, and moc took a quarter of such a build).
#   moc-cache.sh REAL_MOC SOURCE_ROOT MOC_ARGUMENTS...
# An entry is found in two steps, as a compiler cache does: the arguments
# (with the source root written as @ROOT@), the input and moc itself name a
# manifest listing the project files moc read last time; the contents of those
# files then name the output and its dependency file. Anything unexpected runs
# moc itself, so the cache can cost a hit, never a wrong output.
# KALMORA_MOC_CACHE: cache folder (default ~/.cache/kalmora-moc); "off" disables.
set -u
moc=$1 root=$2
shift 2
dir=${KALMORA_MOC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kalmora-moc}

out="" depfile=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -o) out=${args[i + 1]:-} ;;
    --output-dep-file) depfile=1 ;;
    --dep-file-path* | --dep-file-rule-name*) out="" ; break ;;  # not what CMake passes: no cache
  esac
done
input=${args[${#args[@]} - 1]}
if [ "$dir" = off ] || [ -z "$out" ] || [ ! -f "$input" ] || [[ $root == *[[:space:]\|\\]* ]] \
  || ! mkdir -p "$dir" 2>/dev/null; then
  exec "$moc" "$@"
fi
[ -n "$depfile" ] && depfile=$out.d

# Project files moc read, as @ROOT@ paths, from a dependency file.
project_deps() {
  tr -s ' \\\t' '\n\n\n' <"$1" | tail -n +2 | grep -F "$root/" | sed "s|^$root/|@ROOT@/|"
}
# Hash of the listed files' contents; empty when one is gone (no entry then).
contents_key() {
  local f files=()
  while read -r f; do
    f=$root${f#@ROOT@}
    [ -f "$f" ] || return 0
    files+=("$f")
  done
  { echo "$k1"; [ ${#files[@]} -eq 0 ] || sha256sum -- "${files[@]}"; } | sed "s|$root/|@ROOT@/|g" | sha256sum
}

norm_args=("${@//$root\//@ROOT@/}")
k1=$({
  echo "kalmora-moc 1"
  stat -c '%s %Y' "$moc"
  printf '%s\n' "${norm_args[@]}"
  sha256sum <"$input"
} | sha256sum)
k1=${k1:0:64}
manifest=$dir/${k1:0:2}/$k1.m

if [ -f "$manifest" ]; then
  k2=$(contents_key <"$manifest")
  k2=${k2:0:64}
  entry=$dir/${k2:0:2}/$k2
  if [ -n "$k2" ] && [ -f "$entry.out" ] && { [ -z "$depfile" ] || [ -f "$entry.d" ]; }; then
    if cp "$entry.out" "$out.tmp$$" && mv -f "$out.tmp$$" "$out"; then
      if [ -n "$depfile" ]; then
        sed "s|@ROOT@/|$root/|g" "$entry.d" >"$depfile.tmp$$" && mv -f "$depfile.tmp$$" "$depfile"
      fi
      touch -c "$entry.out" "$manifest" 2>/dev/null
      exit 0
    fi
  fi
fi

"$moc" "$@" || exit $?
# A dependency list is what makes an entry safe to reuse: without one, store nothing.
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
mkdir -p "$dir/${k1:0:2}" || exit 0
project_deps "$depfile" >"$manifest.tmp$$" && mv -f "$manifest.tmp$$" "$manifest" || exit 0
k2=$(contents_key <"$manifest")
k2=${k2:0:64}
[ -n "$k2" ] || exit 0
entry=$dir/${k2:0:2}/$k2
mkdir -p "$dir/${k2:0:2}" || exit 0
cp "$out" "$entry.out.tmp$$" && sed "s|$root/|@ROOT@/|g" "$depfile" >"$entry.d.tmp$$" \
  && mv -f "$entry.d.tmp$$" "$entry.d" && mv -f "$entry.out.tmp$$" "$entry.out"
rm -f "$entry.out.tmp$$" "$entry.d.tmp$$"
# Now and then, forget entries unused for two weeks.
if [ $((RANDOM % 200)) -eq 0 ]; then
  find "$dir" -type f -mtime +14 -delete 2>/dev/null
fi
exit 0

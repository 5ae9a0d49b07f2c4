#!/usr/bin/env bash
# moc behind a cache, for builds of the same sources in another clone (CI
# builds a fresh clone every time, and moc costs seconds of CPU per header).
#   moc-cache.sh REAL_MOC MOC_VERSION SOURCE_ROOT MOC_ARGUMENTS...
# An entry is named by the arguments (the source root written as @ROOT@), the
# input and moc's version; it keeps the project files moc read and their
# checksums, and is used only while those files are unchanged. Anything
# unexpected runs moc itself, so the cache can cost a hit, never a wrong
# output. A hit runs three programs: starting one is the expensive part.
# KALMORA_MOC_CACHE: cache folder (default ~/.cache/kalmora-moc); "off" disables.
set -u -f
moc=$1 version=$2 root=$3
shift 3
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
if [ "$dir" = off ] || [ -z "$out" ] || [ -z "$depfile" ] || [ ! -f "$input" ] \
  || [[ $root == *[[:space:]\|\\]* ]] || [ ! -d "$root" ]; then
  exec "$moc" "$@"
fi
depfile=$out.d

norm=("${@//$root\//@ROOT@/}")
printf -v key_text '%s\n' "kalmora-moc 2 $version" "${norm[@]}"
sums=$(sha256sum - "$input" <<<"$key_text") || exec "$moc" "$@"
key=${sums:0:32}${sums:68:32}
entry=$dir/${key:0:2}/$key

# The entry's project files, relative to the root, and their checksums now.
current_sums() {
  local f files=()
  cd "$root" || return 1
  while read -r f; do
    [ -f "$f" ] || return 1
    files+=("$f")
  done <"$entry.deps"
  [ ${#files[@]} -eq 0 ] || sha256sum -- "${files[@]}"
}

if [ -f "$entry.sums" ] && [ -f "$entry.out" ] && [ -f "$entry.d" ] \
  && now=$(current_sums) && [ "$now" = "$(<"$entry.sums")" ] && cp "$entry.out" "$out"; then
  d=$(<"$entry.d")
  printf '%s\n' "${d//@ROOT@\//$root/}" >"$depfile" && exit 0
fi

"$moc" "$@" || exit $?
[ -f "$depfile" ] || exit 0
mkdir -p "${entry%/*}" || exit 0
d=$(<"$depfile")
# Project files from the dependency file ("target: dep \" lines), root-relative.
deps=()
for f in $d; do
  case $f in *:) ;; "$root"/*) deps+=("${f#"$root"/}") ;; esac
done
tmp=$entry.$$
printf '%s\n' "${deps[@]}" >"$tmp.deps" || exit 0
if ! sums=$(cd "$root" && sha256sum -- "${deps[@]}") || ! cp "$out" "$tmp.out"; then
  rm -f "$tmp.deps" "$tmp.out"
  exit 0
fi
printf '%s\n' "$sums" >"$tmp.sums"
printf '%s\n' "${d//$root\//@ROOT@/}" >"$tmp.d"
# The checksums go last: an entry counts only once they are there.
mv -f "$tmp.deps" "$entry.deps" && mv -f "$tmp.out" "$entry.out" && mv -f "$tmp.d" "$entry.d" \
  && mv -f "$tmp.sums" "$entry.sums"
rm -f "$tmp.deps" "$tmp.out" "$tmp.d" "$tmp.sums"
# Now and then, forget entries unread for two weeks.
if [ $((RANDOM % 200)) -eq 0 ]; then
  find "$dir" -type f -atime +14 -delete 2>/dev/null
fi
exit 0

#!/usr/bin/env bash
# moc without the include paths, for every target with AUTOMOC.
#   moc.sh REAL_MOC MOC_ARGUMENTS...
# Following each #include through Qt's headers was 97% of moc's time (about
# half a second per header, most of a cold build's moc step), and what moc
# writes does not depend on them: the declarations it reads carry their own
# macros. Compared over every header of the project, the output is the same
# but for a Q_MOC_INCLUDE of a Qt header that the moc'ed header includes
# anyway. Headers in the moc'ed header's own folder are still read.
moc=$1
shift
kept=()
skip=""
for a in "$@"; do
  if [ -n "$skip" ]; then
    skip=""
    continue
  fi
  case $a in
    -I) skip=1 ;;
    -I*) ;;
    *) kept+=("$a") ;;
  esac
done
exec "$moc" "${kept[@]}"

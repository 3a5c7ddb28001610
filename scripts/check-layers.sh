#!/usr/bin/env bash
# Checks the #include lines of the source tree: every folder includes only
# its own files and those of the layers below it,
#
#   frontend -> formats -> engine -> output -> platform
#
# so no file includes one of a layer above it and no two folders include
# each other; and no files include one another in a circle.
#
#   bash scripts/check-layers.sh [source folder, default src]
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
layers=(platform output engine formats frontend)

rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

faults=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
cd "$src"
while IFS= read -r file; do
  folder=${file%%/*}
  from=$(rank "$folder")
  if [ "$from" -lt 0 ]; then
    echo "$file: the folder $folder has no place among the layers (${layers[*]})"
    faults=1
    continue
  fi
  # The quoted includes: a name with a folder is taken from the source
  # root ("engine/state.h", also written "../engine/state.h"), a bare
  # name from the file's own folder.
  while IFS= read -r included; do
    included=${included#../}
    case "$included" in
      */*) target=$included ;;
      *) target=$folder/$included ;;
    esac
    to=$(rank "${target%%/*}")
    if [ "$to" -lt 0 ]; then
      echo "$file: includes $included, outside the layers"
      faults=1
    elif [ "$to" -gt "$from" ]; then
      echo "$file: includes $target, of the layer ${target%%/*} above $folder"
      faults=1
    fi
    echo "$file $target" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
  echo "files that include one another in a circle:"
  cat "$edges.loop"
  faults=1
fi
rm -f "$edges.loop"
if [ "$faults" -ne 0 ]; then
  exit 1
fi
echo "includes point one way (frontend -> formats -> engine -> output -> platform), with no circle"

#!/usr/bin/env bash
# Writes the Octave package warpmodules-<version>.tar.gz and prints its path
# as the last line. In Octave:
#
#   pkg install build/warpmodules-<version>.tar.gz
#   pkg load warpmodules
#   pkg test warpmodules
#
#   bash scripts/make_octave_package.sh [OUTPUT_DIR]
#
# OUTPUT_DIR  where the archive goes; absent: build/ at the repository's top.
#
# The version is the one in the top CMakeLists.txt's project(); the modules
# are those of mex/modules.list; the folders shared by all modules are those
# of SHARED_DIRS in package/Makefile. The archive is the same for the same
# sources: sorted names, fixed owner, the last commit's time.
set -euo pipefail

caller_dir=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 1 ]; then
  echo "usage: bash scripts/make_octave_package.sh [OUTPUT_DIR]" >&2
  exit 2
fi
output_dir=${1:-$repo/build}
case "$output_dir" in
  /*) ;;
  *) output_dir=$caller_dir/$output_dir ;;
esac

fail() {
  echo "make_octave_package.sh: $*" >&2
  exit 1
}

version=$(sed -n 's/^ *project( *warp_modules  *VERSION  *\([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no project(warp_modules VERSION x.y.z ...) in CMakeLists.txt"
grep -q "^warpmodules $version\$" "$repo/NEWS" || fail "NEWS has no entry \"warpmodules $version\""

modules=$(sed -n '/^[a-z]/p' "$repo/mex/modules.list")
shared_dirs=$(sed -n 's/^SHARED_DIRS := //p' "$repo/package/Makefile")
[ -n "$modules" ] || fail "no module in mex/modules.list"
[ -n "$shared_dirs" ] || fail "no SHARED_DIRS in package/Makefile"

# The release date and the files' time: the last commit's, else now.
epoch=$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)
release_date=$(date -u -d "@$epoch" +%F)

name=warpmodules-$version
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
top=$staging/$name
mkdir -p "$top/inst" "$top/src"

sed -e "s/@PROJECT_VERSION@/$version/g" -e "s/@RELEASE_DATE@/$release_date/g" \
  "$repo/package/DESCRIPTION.in" > "$top/DESCRIPTION"
cp "$repo/COPYING" "$repo/NEWS" "$repo/package/post_install.m" "$top/"

{
  echo "warpmodules >> Image tilt, rotation and projective warps"
  echo "Image resampling"
  for module in $modules; do
    echo " $module"
  done
} > "$top/INDEX"

for module in $modules; do
  [ -f "$repo/mex/$module.m" ] || fail "no help file mex/$module.m"
  [ -f "$repo/$module/${module}_gateway.cpp" ] || fail "no gateway $module/${module}_gateway.cpp"
  cp "$repo/mex/$module.m" "$top/inst/"
done

cp "$repo/package/Makefile" "$repo/mex/modules.list" "$repo/mex/mex_exports.map" "$top/src/"
for dir in $shared_dirs $modules; do
  [ -d "$repo/$dir" ] || fail "no source folder $dir/"
  mkdir -p "$top/src/$dir"
  find "$repo/$dir" -maxdepth 1 -type f ! -name CMakeLists.txt -exec cp {} "$top/src/$dir/" \;
done

mkdir -p "$output_dir"
archive=$output_dir/$name.tar.gz
tar -C "$staging" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
  -cf - "$name" | gzip -n > "$archive"
echo "$archive"

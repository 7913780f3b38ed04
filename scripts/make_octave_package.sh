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
# The package bundles what Google Highway's library needs (its hwy/ headers
# and library sources, the files of HWY_SOURCES in its CMakeLists.txt, and
# its LICENSE, credited in the package's COPYING and NEWS), which src/Makefile
# compiles into the modules: `pkg install` then needs no Highway on the
# machine and no network, and the modules need no libhwy at run time. The
# pinned release (1.0.3) comes from, in order:
#   WARP_HIGHWAY_SOURCE  its release tarball or unpacked folder;
#   build/highway-source/highway_1.0.3.orig.tar.gz, where
#                        scripts/fetch_highway_source.sh (Debian's source
#                        package) or an earlier run left it;
#   the download of the release from GitHub (curl or wget), kept there.
# A tarball must have the release's SHA-256.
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

hwy_version=1.0.3
hwy_sha256=566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e
hwy_url=${WARP_HIGHWAY_URL:-https://github.com/google/highway/archive/refs/tags/$hwy_version.tar.gz}
hwy_cache=$repo/build/highway-source
hwy_ways_out="give WARP_HIGHWAY_SOURCE=<highway-$hwy_version release tarball or folder>, or fetch it with bash scripts/fetch_highway_source.sh (Debian's source package)"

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

# Highway's source folder: given, or unpacked from a checked tarball.
hwy_tarball=
hwy_folder=
if [ -n "${WARP_HIGHWAY_SOURCE:-}" ]; then
  case "$WARP_HIGHWAY_SOURCE" in
    /*) hwy_given=$WARP_HIGHWAY_SOURCE ;;
    *) hwy_given=$caller_dir/$WARP_HIGHWAY_SOURCE ;;
  esac
  if [ -d "$hwy_given" ]; then
    hwy_folder=$hwy_given
  elif [ -f "$hwy_given" ]; then
    hwy_tarball=$hwy_given
  else
    fail "WARP_HIGHWAY_SOURCE=$WARP_HIGHWAY_SOURCE does not exist"
  fi
elif [ -f "$hwy_cache/highway_$hwy_version.orig.tar.gz" ]; then
  hwy_tarball=$hwy_cache/highway_$hwy_version.orig.tar.gz
else
  hwy_tarball=$hwy_cache/highway-$hwy_version.tar.gz
  if [ ! -f "$hwy_tarball" ]; then
    echo "make_octave_package.sh: downloading Highway $hwy_version from $hwy_url" >&2
    mkdir -p "$hwy_cache"
    if command -v curl >/dev/null; then
      curl -fsSL --retry 2 -o "$hwy_tarball.part" "$hwy_url" || rm -f "$hwy_tarball.part"
    elif command -v wget >/dev/null; then
      wget -q -O "$hwy_tarball.part" "$hwy_url" || rm -f "$hwy_tarball.part"
    fi
    [ -f "$hwy_tarball.part" ] || fail "Highway $hwy_version is bundled into the package, and its download from $hwy_url failed (or neither curl nor wget is there): $hwy_ways_out"
    mv "$hwy_tarball.part" "$hwy_tarball"
  fi
fi
if [ -n "$hwy_tarball" ]; then
  echo "$hwy_sha256  $hwy_tarball" | sha256sum -c --status ||
    fail "$hwy_tarball is not the Highway $hwy_version release tarball (SHA-256 $hwy_sha256): $hwy_ways_out"
  mkdir -p "$staging/highway"
  tar -C "$staging/highway" -xzf "$hwy_tarball"
  hwy_folder=$staging/highway/highway-$hwy_version
fi
grep -q "^project(hwy VERSION $hwy_version)" "$hwy_folder/CMakeLists.txt" 2>/dev/null ||
  fail "$hwy_folder is not the source of Highway $hwy_version: $hwy_ways_out"
# The library's own files, as its CMakeLists.txt lists them.
hwy_files=$(sed -n '/^set(HWY_SOURCES/,/^)/s/^ *\(hwy\/[^ ]*\).*/\1/p' "$hwy_folder/CMakeLists.txt")
echo "$hwy_files" | grep -q '^hwy/targets\.cc$' || fail "no library sources (HWY_SOURCES) in $hwy_folder/CMakeLists.txt"
for f in $hwy_files; do
  mkdir -p "$top/src/$(dirname "$f")"
  cp "$hwy_folder/$f" "$top/src/$f"
done
cp "$hwy_folder/LICENSE" "$top/src/hwy/LICENSE"

sed -e "s/@PROJECT_VERSION@/$version/g" -e "s/@RELEASE_DATE@/$release_date/g" \
  "$repo/package/DESCRIPTION.in" > "$top/DESCRIPTION"
cp "$repo/NEWS" "$repo/package/post_install.m" "$top/"
{
  cat "$repo/COPYING"
  cat <<EOF_COPYING

--------------------------------------------------------------------------------
Bundled: Google Highway $hwy_version (src/hwy/), Copyright Google LLC and the
Highway authors, under the Apache License, Version 2.0, whose text is in
src/hwy/LICENSE. Its headers and library sources are compiled into the
modules; they are the release's files, unchanged.
EOF_COPYING
} > "$top/COPYING"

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

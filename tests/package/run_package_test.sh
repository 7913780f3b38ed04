#!/usr/bin/env bash
# Makes the Octave package from the sources, installs it into a scratch
# folder with octave-cli and checks it there (check_installed_package.m).
# The package bundles Highway's release source (HIGHWAY below); it is
# installed with
# pkg-config unable to find any Highway, as on a machine without
# libhwy-dev, and its modules must then not need libhwy at run time.
#
#   bash run_package_test.sh OCTAVE_CLI MEX_DIR VERSION HIGHWAY
#
# HIGHWAY is the release tarball or folder the build itself took, or else a
# cache folder that scripts/fetch_highway_source.sh fetches the tarball into.
set -euo pipefail
octave_cli=$1
mex_dir=$2
version=$3
highway=$4
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -f "$highway" ] || [ -f "$highway/hwy/highway.h" ]; then
  hwy_tarball=$highway
else
  hwy_tarball=$(bash "$repo/scripts/fetch_highway_source.sh" "$highway")
fi
archive=$(WARP_HIGHWAY_SOURCE=$hwy_tarball bash "$repo/scripts/make_octave_package.sh" "$scratch" | tail -n 1)
[ "$archive" = "$scratch/warpmodules-$version.tar.gz" ] || {
  echo "the package script wrote $archive, expected $scratch/warpmodules-$version.tar.gz" >&2
  exit 1
}

# pkg builds and tests in temporary folders and the current one: keep both
# in the scratch folder, and HOME too, so that nothing of the user's changes.
mkdir -p "$scratch/run" "$scratch/tmp" "$scratch/no-pkgconfig"
cd "$scratch/run"
HOME=$scratch TMPDIR=$scratch/tmp PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig PKG_CONFIG_PATH= \
  "$octave_cli" --no-gui --norc --no-history --eval \
  "addpath('$here'); check_installed_package('$archive', '$scratch', '$mex_dir', '$version');"

# The libraries the installed modules ask for themselves (ldd would list
# libhwy anyway wherever Octave's own libraries load it).
modules_installed=$(find "$scratch/share" "$scratch/lib" -name '*.mex' 2>/dev/null)
[ -n "$modules_installed" ] || { echo "no installed module under $scratch/share or $scratch/lib" >&2; exit 1; }
for module in $modules_installed; do
  if objdump -p "$module" | grep -E 'NEEDED +libhwy'; then
    echo "the installed $(basename "$module") needs libhwy at run time; the bundled Highway should be linked in" >&2
    exit 1
  fi
done
echo "the installed modules need no libhwy: $(objdump -p $modules_installed | grep -c NEEDED) NEEDED entries over $(echo "$modules_installed" | wc -w) modules, none of them Highway"

#!/usr/bin/env bash
# Makes the Octave package from the sources, installs it into a scratch
# folder with octave-cli and checks it there (check_installed_package.m).
#
#   bash run_package_test.sh OCTAVE_CLI MEX_DIR VERSION
set -euo pipefail
octave_cli=$1
mex_dir=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
archive=$(bash "$repo/scripts/make_octave_package.sh" "$scratch" | tail -n 1)
[ "$archive" = "$scratch/warpmodules-$version.tar.gz" ] || {
  echo "the package script wrote $archive, expected $scratch/warpmodules-$version.tar.gz" >&2
  exit 1
}

# pkg builds and tests in temporary folders and the current one: keep both
# in the scratch folder, and HOME too, so that nothing of the user's changes.
mkdir -p "$scratch/run" "$scratch/tmp"
cd "$scratch/run"
HOME=$scratch TMPDIR=$scratch/tmp "$octave_cli" --no-gui --norc --no-history --eval \
  "addpath('$here'); check_installed_package('$archive', '$scratch', '$mex_dir', '$version');"

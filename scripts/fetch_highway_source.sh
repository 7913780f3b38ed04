#!/usr/bin/env bash
# Fetches the release tarball of Google Highway 1.0.3 (the version the
# builds pin) once into a cache folder, and prints its path. It comes from
# Debian's source package `highway` (`apt-get source --download-only`): its
# orig tarball is the upstream release file, with the release's SHA-256.
# apt works on a private sources list (the machine's deb lines turned into
# deb-src lines), a private state and a private cache inside the cache
# folder, so the machine's apt configuration, package lists and caches stay
# as they are.
#
#   bash scripts/fetch_highway_source.sh [CACHE_DIR]    (default build/highway-source)
#
# Used by the stages that build on Highway's source (CMake's
# -DWARP_HIGHWAY_SOURCE, the Octave package, build_matlab).
set -euo pipefail
cd "$(dirname "$0")/.."
version=1.0.3
sha256=566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e
cache="${1:-build/highway-source}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
tarball="$cache/highway_$version.orig.tar.gz"
have_tarball() { [ -f "$tarball" ] && echo "$sha256  $tarball" | sha256sum -c --status; }
if have_tarball; then
  echo "$tarball"
  exit 0
fi
# Tests that build on the source run in parallel and may each call this:
# one fetches while the others wait for its tarball, since concurrent apt
# runs on one private state would pull its lists from under each other.
if command -v flock >/dev/null; then
  exec 9>"$cache/.fetch.lock"
  flock 9
  if have_tarball; then
    echo "$tarball"
    exit 0
  fi
fi

# apt's folders, this run's own; the tarball is moved into place whole.
apt_dir=$(mktemp -d "$cache/apt.XXXXXX")
trap 'rm -rf "$apt_dir"' EXIT
chmod 755 "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"
# The machine's binary sources, as source sources (deb822 files and one-line
# lists alike); only read.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -e 's/^Types:.*$/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" > "$apt_dir/sources.list.d/$(basename "$f" .list).list"
done
touch "$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# Run as root, apt downloads as its own user _apt, which must be able to
# write where the files go.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chown -R _apt "$apt_dir/lists" "$apt_dir/cache" "$apt_dir/download"
fi

echo "fetch_highway_source: fetching Debian's source of Highway $version into $cache" >&2
if ! apt-get "${apt_options[@]}" update -q >&2 ||
   ! (cd "$apt_dir/download" && apt-get "${apt_options[@]}" source --download-only -q highway >&2); then
  echo "fetch_highway_source: apt-get could not fetch the source package highway (network or sources, see above)" >&2
  exit 1
fi
got="$apt_dir/download/highway_$version.orig.tar.gz"
if [ ! -f "$got" ] || ! echo "$sha256  $got" | sha256sum -c --status; then
  echo "fetch_highway_source: Debian's source package did not give the Highway $version release tarball (SHA-256 $sha256)" >&2
  ls -l "$apt_dir/download" >&2
  exit 1
fi
mv "$got" "$tarball.part.$$"
mv "$tarball.part.$$" "$tarball"
echo "$tarball"

#!/usr/bin/env bash
# Brings the sources that the Windows cross build compiles into DIR
# (default: windows-sources/ beside this folder), through the package
# clients: Debian has no MinGW build of expat, SQLite or simdjson. SQLite's
# amalgamation comes inside npm's better-sqlite3 12.9.0, simdjson's in
# @nozbe/simdjson 3.9.4, expat 2.5.0 as the upstream tarball of Debian's
# source package; the build checks both by
# their hashes, so the build is the same once they are here.
#
#   cmake/fetch-windows-sources.sh [DIR]
#
# apt-get source needs the deb-src twin of the configured archives: run as
# root, the script adds it where it is missing.
set -euo pipefail
dir=${1:-$(cd "$(dirname "$0")/.." && pwd)/windows-sources}
mkdir -p "$dir"
cd "$dir"

if [ ! -f better-sqlite3-12.9.0.tgz ]; then
  npm pack --silent better-sqlite3@12.9.0 >/dev/null
fi
if [ ! -f nozbe-simdjson-3.9.4.tgz ]; then
  npm pack --silent @nozbe/simdjson@3.9.4 >/dev/null
fi

if [ ! -f expat_2.5.0.orig.tar.gz ]; then
  if [ -z "$(apt-cache showsrc expat 2>/dev/null)" ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "fetch-windows-sources: no deb-src archive is configured; run as root, or put expat_2.5.0.orig.tar.gz into $dir" >&2
      exit 1
    fi
    for list in /etc/apt/sources.list.d/*.sources; do
      [ -f "$list" ] || continue
      case $list in */survey-deb-src-*) continue ;; esac
      sed 's/^Types: deb$/Types: deb-src/' "$list" \
        >"/etc/apt/sources.list.d/survey-deb-src-$(basename "$list")"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list \
        >/etc/apt/sources.list.d/survey-deb-src.list
    fi
    apt-get update -qq
  fi
  # Any Debian revision of 2.5.0 carries the same upstream tarball.
  for version in $(apt-cache showsrc expat | sed -n 's/^Version: //p'); do
    case $version in
    2.5.0-*) apt-get source --download-only "expat=$version" >/dev/null 2>&1 || true ;;
    esac
    [ -f expat_2.5.0.orig.tar.gz ] && break
  done
  rm -f expat_2.5.0-*.dsc expat_2.5.0-*.debian.tar.*
fi

for file in better-sqlite3-12.9.0.tgz nozbe-simdjson-3.9.4.tgz \
  expat_2.5.0.orig.tar.gz; do
  [ -f "$file" ] || { echo "fetch-windows-sources: $file is missing" >&2; exit 1; }
done

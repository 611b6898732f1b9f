#!/usr/bin/env bash
# Fetches the pinned emoji package (fluentui-emoji 1.3.0, MIT) with npm into the user's cache,
# outside the source tree, and checks the tarball against the integrity pinned here.
set -euo pipefail
version=1.3.0
integrity='sha512-JTXXwqIie2rWTgOkIJDJxr0WtwTz2WU4kdOq8buLVThYwQ264aFR2jdTyuon2oEbLqqGMT64zI4btyn1saB2xw=='
cache="${XDG_CACHE_HOME:-$HOME/.cache}/duskfell"
dest="$cache/fluentui-emoji-$version"
[ -f "$dest/icons/flat/gear.svg" ] && [ -f "$dest/.verified" ] && exit 0

mkdir -p "$cache"
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "setup: fetching fluentui-emoji@$version with npm"
(cd "$work" && npm pack --silent "fluentui-emoji@$version" >/dev/null)
tarball="$work/fluentui-emoji-$version.tgz"
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "setup: fluentui-emoji@$version does not match its pinned integrity; not using it" >&2
  exit 1
fi
mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
touch "$work/unpacked/package/.verified"
rm -rf "$dest"
mv "$work/unpacked/package" "$dest"

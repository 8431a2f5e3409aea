#!/usr/bin/env bash
# Validates the files a desktop reads: the menu entry, the software-centre description, the
# design file type and the manual pages.
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

desktop-file-validate "$src/packaging/korvane.desktop"
appstreamcli validate --no-net --pedantic "$src/packaging/org.korvane.korvane.metainfo.xml"

# The file type must map *.kelt to the type the menu entry opens.
mkdir -p "$tmp/mime/packages"
cp "$src/packaging/korvane-mime.xml" "$tmp/mime/packages/korvane.xml"
update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log"; exit 1; }
opened=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$src/packaging/korvane.desktop")
grep -qx "50:$opened:\*\.kelt" "$tmp/mime/globs2" ||
    { echo "*.kelt does not map to $opened"; cat "$tmp/mime/globs2"; exit 1; }
grep -q '<comment>VNA match network</comment>' "$tmp/mime/application/x-korvane-design.xml"

# groff reports any macro or escape it does not understand.
for page in korvane.1 korvane-cli.1; do
    warnings=$(groff -man -ww -z "$src/packaging/$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
echo "desktop files valid"

#!/usr/bin/env bash
# Builds the Debian package from this build tree and checks what it installs and depends on.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/korvane_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$tmp/files"
cat >"$tmp/expected" <<'LIST'
/usr/bin/korvane
/usr/bin/korvane-cli
/usr/share/applications/korvane.desktop
/usr/share/icons/hicolor/scalable/apps/korvane.svg
/usr/share/man/man1/korvane-cli.1
/usr/share/man/man1/korvane.1
/usr/share/metainfo/org.korvane.korvane.metainfo.xml
/usr/share/mime/packages/korvane.xml
LIST
diff -u "$tmp/expected" "$tmp/files"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 qt6-qpa-plugins; do
    [[ "$depends" == *"$needed"* ]] || { echo "Depends lacks $needed: $depends"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = korvane ] && [ "$(dpkg-deb -f "$deb" Section)" = hamradio ]
echo "package $(basename "$deb") valid"

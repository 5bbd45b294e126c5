#!/usr/bin/env bash
# Packs the program of a build folder (default build/) as a .deb, unpacks it into a temporary
# folder as a clean machine would (dpkg-deb -x) and plays one headless run with the unpacked
# program: it must find its content inside the package and leave the test fixtures out. Then
# Debian's own checker (lintian) must find no error and no warning in it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -1t "$build"/quiverfall_*.deb | head -1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/unpacked"
share="$root/unpacked/usr/share"
for f in man/man6/quiverfall.6.gz doc/quiverfall/copyright doc/quiverfall/changelog.gz \
         applications/quiverfall.desktop icons/hicolor/scalable/apps/quiverfall.svg \
         metainfo/io.github.quiverfall.Quiverfall.metainfo.xml quiverfall/content/scenes/Start.json; do
  [ -f "$share/$f" ] || { echo "package: $f is missing"; exit 1; }
done
# The tests' rigs live in tests/fixtures: nothing of them may reach the package.
[ ! -e "$share/quiverfall/content/tests" ] || { echo "package: the test fixtures are shipped"; exit 1; }
out=$(cd "$root" && SDL_AUDIODRIVER=dummy "$root/unpacked/usr/games/quiverfall" --headless \
  --autoplay --runs 1 --verbose --data-dir "$root/data" 2>&1)
grep -q "app: content from $share/quiverfall/content" <<<"$out" ||
  { echo "package: the unpacked program did not use its own content"; echo "$out" | head; exit 1; }
grep -q '"event":"run_end"' <<<"$out" || { echo "package: no run was played"; exit 1; }
version=$("$root/unpacked/usr/games/quiverfall" --version)
[[ $version == "quiverfall v$(dpkg-deb -f "$deb" Version) "* ]] ||
  { echo "package: the program says '$version', the package $(dpkg-deb -f "$deb" Version)"; exit 1; }
# Informational tags (a large /usr/share, say) are shown but do not fail the check.
lint_status=0
lint=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lint_status=$?
grep -v '^running with root privileges' <<<"$lint" || true
((lint_status == 0)) || { echo "package: lintian found errors or warnings in $(basename "$deb")"; exit 1; }
size=$(dpkg-deb -f "$deb" Installed-Size)
echo "package: $(basename "$deb") unpacks and plays a run; installed size ${size} KiB"

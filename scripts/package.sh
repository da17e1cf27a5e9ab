#!/usr/bin/env bash
# Builds the Debian package in build-package/, checks its files and its
# Depends line, installs it (as root) and runs the installed program once
# under a virtual display on a folder of generated photos, closing it as a
# window manager would. Safe to run again: the package is reinstalled.
#
# BUILD_DIR: a Release build already configured, to make the package from
# as it is (scripts/test.sh packages the build its suite tested).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

fail() {
    echo "package: $*" >&2
    exit 1
}

if [ -n "${BUILD_DIR:-}" ]; then
    build_dir=$BUILD_DIR
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build_dir/CMakeCache.txt" 2>/dev/null ||
        fail "$build_dir is not a Release build"
else
    build_dir=build-package
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCHMARKS=OFF \
        >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target photo-raffle make-demo-photos raffle-x11
(cd "$build_dir" && cpack -G DEB) >"$build_dir/cpack.log" 2>&1 || { cat "$build_dir/cpack.log"; fail "cpack failed"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
deb="$PWD/$build_dir/photo-raffle_${version}_$(dpkg --print-architecture).deb"
echo "package: $deb"

# Its files, exactly.
expected="./usr/bin/photo-raffle
./usr/share/applications/com.example.PhotoRaffle.desktop
./usr/share/icons/hicolor/16x16/apps/com.example.PhotoRaffle.png
./usr/share/icons/hicolor/32x32/apps/com.example.PhotoRaffle.png
./usr/share/icons/hicolor/48x48/apps/com.example.PhotoRaffle.png
./usr/share/icons/hicolor/scalable/apps/com.example.PhotoRaffle.svg
./usr/share/metainfo/com.example.PhotoRaffle.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = "$expected" ] || fail "unexpected files:"$'\n'"$files"

# Its dependencies: the libraries it links (the sound's among them), the
# fonts of its texts, and Qt's translations of its dialogs' texts; and a
# sound server, recommended.
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libpulse0 libsndfile1 \
    fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n; do
    grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "package: Recommends: $recommends"
[ "$recommends" = "pipewire-pulse | pulseaudio" ] || fail "Recommends is not a sound server"


# Its dependencies resolve from Debian's archive alone: apt plans the install
# as on a machine that has nothing installed yet.
apt-get -s -o Dir::State::status=/dev/null install "$deb" >"$build_dir/apt.log" 2>&1 &&
    grep -q '^Inst photo-raffle ' "$build_dir/apt.log" ||
    { cat "$build_dir/apt.log"; fail "the package does not install on a bare system"; }

if [ "$(id -u)" -ne 0 ]; then
    fail "run as root to install the package and run it"
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >"$build_dir/apt.log" 2>&1 ||
    { cat "$build_dir/apt.log"; fail "apt-get install failed"; }
[ "$(dpkg-query -W -f='${Version}' photo-raffle)" = "$version" ] || fail "version $version not installed"
# Libraries come from the system only: a run path could load them from the
# photo folder the program runs in.
if readelf -d /usr/bin/photo-raffle | grep -Eq 'RPATH|RUNPATH'; then
    fail "/usr/bin/photo-raffle has a run path"
fi

# The installed program, once, on a folder of its own.
photos=$(mktemp -d)
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$photos" "$XDG_RUNTIME_DIR"' EXIT
"$build_dir/make-demo-photos" "$photos" 12 >/dev/null
bash scripts/virtual-display.sh "-screen 0 1280x800x24 -dpi 96" bash -c '
    set -euo pipefail
    /usr/bin/photo-raffle "$1" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "^墨枢照片自动抽奖\$" | head -n 1) || true
    [ -n "$window" ] || { echo "package: no window" >&2; kill "$pid"; exit 1; }
    "$2" close "$window"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "package: exit status $status" >&2; exit 1; }
' run-installed "$photos" "$PWD/$build_dir/raffle-x11"
echo "package: the installed /usr/bin/photo-raffle opened its window and closed with status 0"

#!/usr/bin/env bash
# Prepares a Debian machine to build and test Ruvo: cross compiler, Wine, Xvfb,
# locale and fonts, the test peers' Python, clang with libFuzzer for the fuzz
# build, cross-built libpng/libjpeg and a 32-bit Wine prefix. Safe to run
# again: each step is skipped when it is done.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"

log() { printf '[setup] %s\n' "$*"; }

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev libz-mingw-w64-dev
  wine wine32:i386 xvfb xauth x11-utils
  locales fonts-wqy-zenhei fonts-dejavu-core
  python3 python3-cryptography python3-pil
  cmake make ninja-build nasm g++ googletest zlib1g-dev dpkg-dev pkg-config file
  dante-server microsocks tinyproxy
  libjpeg-turbo-progs
  clang libclang-rt-dev libpng-dev
)

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_packages() {
  local src=/etc/apt/sources.list.d/ruvo-src.sources
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    dpkg --add-architecture i386
    rm -f "$RUVO_CACHE/.apt-updated"
  fi
  if [ ! -f "$src" ]; then
    log "adding source package entries"
    # The same archive and suites as the binary entries, for apt-get source.
    sed -n '/^Types:/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' > "$src"
    rm -f "$RUVO_CACHE/.apt-updated"
  fi
  local need
  need=$(missing_packages)
  if [ -n "$need" ] || [ ! -f "$RUVO_CACHE/.apt-updated" ]; then
    log "installing: ${need:-(none, refreshing lists)}"
    apt-get update -qq
    touch "$RUVO_CACHE/.apt-updated"
    [ -z "$need" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
  fi
}

setup_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
    log "generating zh_CN.UTF-8"
    sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
}

# Fetches a Debian source package into $1's folder, newest version that the
# archive still serves first; prints the unpacked folder.
fetch_source() {
  local name=$1 work=$2 v
  for v in $(apt-cache showsrc "$name" | awk '/^Version:/{print $2}' | sort -u -r -V); do
    local upstream=${v#*:}
    local dir="$work/$name-${upstream%-*}"
    if [ -f "$work/.$name-$v" ] && [ -d "$dir" ]; then echo "$dir"; return; fi
    rm -rf "$dir"
    if ( cd "$work" && apt-get source -qq "$name=$v" >/dev/null 2>&1 ) && [ -d "$dir" ]; then
      touch "$work/.$name-$v"; echo "$dir"; return
    fi
  done
  echo "setup: cannot fetch the source package $name" >&2
  return 1
}

# Cross-builds one Debian source package with CMake into $RUVO_DEPS; the stamp
# holds the recipe, so a changed recipe builds again.
build_source_package() {
  local name=$1; shift
  local recipe="$name $(apt-cache showsrc "$name" | awk '/^Version:/{print $2}' | sort -V | tail -n 1) $*"
  local stamp="$RUVO_DEPS/.$name"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
    return
  fi
  log "cross-building $name"
  local work="$RUVO_CACHE/src"
  mkdir -p "$work"
  local dir
  dir=$(fetch_source "$name" "$work")
  rm -rf "$work/build-$name"
  cmake -S "$dir" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$RUVO_ROOT/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$RUVO_DEPS" "$@" >"$work/build-$name.log" 2>&1
  cmake --build "$work/build-$name" >>"$work/build-$name.log" 2>&1
  cmake --install "$work/build-$name" >>"$work/build-$name.log" 2>&1
  echo "$recipe" > "$stamp"
}

build_dependencies() {
  mkdir -p "$RUVO_DEPS"
  build_source_package libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT=/usr/i686-w64-mingw32
  build_source_package libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DCMAKE_SYSTEM_PROCESSOR=x86
}

# Test data read from the cache at test time: giflib's sample GIFs (pic/)
# and its tools' dumps of them (tests/), for the GIF block walker.
fetch_test_data() {
  local work="$RUVO_CACHE/src"
  mkdir -p "$work"
  fetch_source giflib "$work" >/dev/null
}

# The proxy test peers (tools/proxies) run danted and tinyproxy themselves on
# free loopback ports: the packages' own services stay stopped and disabled.
# danted's password login checks the system password database, so the test
# login is a system user without a shell or home.
setup_proxies() {
  local svc pidfile
  for svc in danted:/run/danted.pid tinyproxy:/run/tinyproxy/tinyproxy.pid; do
    pidfile=${svc#*:} svc=${svc%%:*}
    [ -e "/etc/init.d/$svc" ] || continue
    if [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      log "stopping the $svc service"
      timeout 20 service "$svc" stop >/dev/null 2>&1 || kill "$(cat "$pidfile")" 2>/dev/null || true
    fi
    if ls /etc/rc[2-5].d/S*"$svc" >/dev/null 2>&1; then
      update-rc.d "$svc" disable >/dev/null 2>&1 || true
    fi
    if [ "$(systemctl is-enabled "$svc" 2>/dev/null)" = enabled ]; then
      systemctl disable "$svc" >/dev/null 2>&1 || true
    fi
  done
  local PROXY_USER PROXY_PASSWORD
  . "$RUVO_ROOT/tools/proxies/credentials.env"
  if ! getent passwd "$PROXY_USER" >/dev/null; then
    log "adding the proxy test user $PROXY_USER"
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$PROXY_USER"
  fi
  echo "$PROXY_USER:$PROXY_PASSWORD" | chpasswd
}

# Chinese texts ask for the song typeface; it is mapped to the installed CJK
# font's bitmap face: at 12 pixels without smoothing the outline face loses
# thin strokes (来 reads as 关, 中 as 十, 一 and the hyphen vanish).
SONG_FACE="WenQuanYi Zen Hei Sharp"
SONG_NAMES=("宋体" "SimSun" "新宋体" "NSimSun")
# The same names as user.reg spells them.
SONG_REG_NAMES=('\x5b8b\x4f53' 'SimSun' '\x65b0\x5b8b\x4f53' 'NSimSun')

replace_song_typeface() {
  local face
  for face in "${SONG_NAMES[@]}"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$SONG_FACE" /f >/dev/null 2>&1
  done
}

# A prefix made before the bitmap face was chosen gets it too.
setup_font_replacements() {
  local name missing=0
  for name in "${SONG_REG_NAMES[@]}"; do
    grep -qxF "\"$name\"=\"$SONG_FACE\"" "$WINEPREFIX/user.reg" 2>/dev/null || missing=1
  done
  [ "$missing" = 0 ] && return
  log "mapping the song typeface to $SONG_FACE"
  # The server writes the values to user.reg when it exits.
  replace_song_typeface
}

setup_wine_prefix() {
  local stamp="$WINEPREFIX/.ruvo-prefix"
  [ -f "$stamp" ] && return
  log "creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  replace_song_typeface
  local key='HKLM\System\CurrentControlSet\Control\Nls\CodePage'
  wine reg add "$key" /v ACP /t REG_SZ /d 936 /f >/dev/null 2>&1
  wine reg add "$key" /v OEMCP /t REG_SZ /d 936 /f >/dev/null 2>&1
  wineserver -w
  touch "$stamp"
}

# Windows are not handed to a window manager (there is none on the test
# display): otherwise every hidden or destroyed visible window waits two
# seconds for a manager's answer.
setup_unmanaged_windows() {
  grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null && return
  log "leaving Wine's windows unmanaged"
  # The server writes the value to user.reg when it exits.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

# A program that crashes ends at once, with Wine's line that names the fault
# and its address, instead of waiting for a debugger that nobody attends.
setup_no_crash_debugger() {
  grep -q '^"Debugger"=""' "$WINEPREFIX/system.reg" 2>/dev/null && return
  log "letting crashed programs end without a debugger"
  # The server writes the value to system.reg when it exits.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
}

mkdir -p "$RUVO_CACHE"
LANG=C install_packages
LANG=C setup_locale
LANG=C setup_proxies
build_dependencies
fetch_test_data
setup_wine_prefix
setup_font_replacements
setup_unmanaged_windows
setup_no_crash_debugger
log "ready"

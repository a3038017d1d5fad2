#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Telvanta:
#   1. installs the Debian packages the build, the app and the tests need;
#   2. builds pjproject (not packaged in Debian 12) into .deps/ inside the checkout.
# Safe to run again: packages already present and a finished pjproject build are skipped.
#
# pjproject source, first match wins:
#   TELVANTA_PJPROJECT_TARBALL  a local tarball (CI points it at the pinned copy);
#   otherwise Debian's archive: the Xpjproject component of the asterisk source package.
# The sha256 of the tarball is checked whenever one is known.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS="$ROOT/.deps"
PJ_PREFIX="$DEPS/pjproject"
PJ_STAMP="$PJ_PREFIX/.built"
# The pinned pjproject 2.17 tarball (Debian's repack, upstream commit 6852b24).
PINNED_NAME="pjproject-2.17-6852b24.tar.xz"
PINNED_SHA256="6860c2f7604b4eee75f38151a9ef69774eb3f0c5286fc1d14bc1db2dc5a9e8aa"
# Bump when the configure flags or build fixes below change, to force a rebuild.
PJ_BUILD_RECIPE=2

log() { echo "[setup] $*"; }

PACKAGES=(
  build-essential cmake pkg-config xz-utils ca-certificates curl dpkg-dev
  # Qt 6.4 and the QML runtime modules the window uses
  qt6-base-dev qt6-declarative-dev qt6-svg-dev libqt6svg6
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtquick-layouts qml6-module-qtquick-dialogs qml6-module-qttest qml6-module-qtqml-models
  # codecs, crypto and devices for pjproject
  libssl-dev libsrtp2-dev libnss3-dev libspeex-dev libspeexdsp-dev libgsm1-dev libyuv-dev
  libvpx-dev libopenh264-dev libopus-dev libasound2-dev uuid-dev
  # the local store
  libsqlite3-dev
  # test peers and a virtual display
  sip-tester xvfb xauth libgtest-dev
  # the window's tests: a tray host under Xvfb, clicks, and a look at the X server
  trayer xdotool libx11-dev
  # scripts/run.sh checks that the X display answers (xdpyinfo)
  x11-utils
  # a font with the call screen's padlock glyph (U+1F512); without one it draws as a box
  fonts-noto-color-emoji
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    log "Debian packages present"
    return
  fi
  log "installing: ${missing[*]}"
  local SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

verify_sha256() { # file expected
  local got
  got=$(sha256sum "$1" | cut -d' ' -f1)
  if [ "$got" != "$2" ]; then
    echo "[setup] sha256 mismatch for $1: expected $2, got $got" >&2
    exit 1
  fi
  log "sha256 verified: $(basename "$1")"
}

# Downloads the Xpjproject component of Debian unstable's asterisk source package,
# using a private apt state so the machine's own apt configuration is untouched.
fetch_from_debian() { # dest_dir -> prints the tarball path
  local dest=$1 apt="$DEPS/apt-state"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/preferences.d"
  echo "deb-src http://deb.debian.org/debian unstable main" > "$apt/etc/sources.list"
  local opts=(-o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
              -o "Dir::Etc::SourceList=$apt/etc/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
              -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/etc/preferences.d"
              -o "Debug::NoLocking=1")
  apt-get "${opts[@]}" update -qq >&2
  # Each line: 'URL' name size SHA256:hash
  local line
  line=$(apt-get "${opts[@]}" source --print-uris asterisk 2>/dev/null | grep -E "orig-Xpjproject\.tar\.(xz|gz|bz2)'" | head -n1)
  [ -n "$line" ] || { echo "[setup] Debian's asterisk source has no Xpjproject component" >&2; exit 1; }
  local url name sha
  url=$(echo "$line" | awk '{print $1}' | tr -d "'")
  name=$(echo "$line" | awk '{print $2}')
  sha=$(echo "$line" | grep -oE 'SHA256:[0-9a-f]{64}' | cut -d: -f2)
  curl -fsSL -o "$dest/$name" "$url" >&2
  [ -n "$sha" ] && verify_sha256 "$dest/$name" "$sha" >&2
  echo "$dest/$name"
}

build_pjproject() {
  if [ -f "$PJ_STAMP" ] && [ "$(cat "$PJ_STAMP")" = "$PJ_BUILD_RECIPE" ]; then
    log "pjproject already built in $PJ_PREFIX"
    return
  fi
  local work="$DEPS/pjproject-build"
  rm -rf "$work" "$PJ_PREFIX"
  mkdir -p "$work"

  local tarball
  if [ -n "${TELVANTA_PJPROJECT_TARBALL:-}" ]; then
    tarball=$TELVANTA_PJPROJECT_TARBALL
    [ -f "$tarball" ] || { echo "[setup] no file at $tarball" >&2; exit 1; }
    log "pjproject source: $tarball"
    if [ "$(basename "$tarball")" = "$PINNED_NAME" ]; then
      verify_sha256 "$tarball" "$PINNED_SHA256"
    elif [ -f "$tarball.sha256" ]; then
      verify_sha256 "$tarball" "$(cut -d' ' -f1 "$tarball.sha256")"
    fi
  else
    log "pjproject source: Debian archive (asterisk, Xpjproject component)"
    tarball=$(fetch_from_debian "$work")
  fi

  tar -xf "$tarball" -C "$work"
  local src
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)

  # Debian's repack dropped this source file but the makefile still lists it.
  : > "$src/pjmedia/src/pjmedia-audiodev/bdimad_dev.c"

  # Installed with the headers, so the engine compiles against the same sizes.
  cat > "$src/pjlib/include/pj/config_site.h" <<'CFG'
#define PJMEDIA_HAS_VIDEO 1
#define PJMEDIA_HAS_SRTP 1
#define PJMEDIA_HAS_DTLS_SRTP 1

/* Sockets each ioqueue can hold. Every call opens and closes its RTP and RTCP
 * sockets and a closed socket keeps its slot for PJ_IOQUEUE_KEY_FREE_DELAY
 * (500 ms), so 64 slots run out after some 30 calls in quick succession.
 * 1024 is all select() takes (FD_SETSIZE). */
#define PJ_IOQUEUE_MAX_HANDLES 1024

/* The engine asks for 8 simultaneous calls (max_calls); pjsua silently cuts
 * the request to this compiled limit. */
#define PJSUA_MAX_CALLS 8

/* Largest SIP message taken in or sent. A UDP datagram beyond it arrives cut;
 * the engine refuses such a datagram instead of delivering it. */
#define PJSIP_MAX_PKT_LEN 32768
/* The first block of a received packet's pool holds the packet buffer, so the
 * receive path does not allocate for every packet. */
#define PJSIP_POOL_RDATA_LEN (PJSIP_MAX_PKT_LEN + 8000)

/* Kernel receive buffer of the SIP UDP socket, for bursts of requests. Linux
 * grants at most net.core.rmem_max of it. */
#define PJSIP_UDP_SO_RCVBUF_SIZE (2 * 1024 * 1024)
CFG

  log "configuring pjproject"
  # NDEBUG: pjlib's assertions abort the process, and a remote peer can reach
  # some of them (a full ioqueue); the code behind each one returns an error.
  (cd "$src" && CFLAGS="-O2 -g -fPIC -DNDEBUG" CXXFLAGS="-O2 -g -fPIC -DNDEBUG" ./configure --prefix="$PJ_PREFIX" \
      --disable-shared \
      --with-external-srtp --with-external-speex --with-external-gsm --with-external-yuv \
      --disable-resample --enable-speex-resample \
      --disable-ilbc-codec --disable-g7221-codec \
      --enable-video --with-vpx --with-openh264=/usr \
      --disable-sdl --disable-ffmpeg --disable-v4l2 \
      --disable-libwebrtc --disable-libwebrtc-aec3 > "$work/configure.log" 2>&1) \
    || { tail -n 40 "$work/configure.log" >&2; exit 1; }

  log "building pjproject"
  local jobs
  jobs=$(nproc)
  (cd "$src" && make dep > "$work/make-dep.log" 2>&1 && make -j"$jobs" > "$work/make.log" 2>&1 && make install > "$work/install.log" 2>&1) \
    || { tail -n 40 "$work/make.log" >&2; exit 1; }

  # The sample app is an independent SIP peer for the tests.
  mkdir -p "$PJ_PREFIX/bin"
  cp "$src"/pjsip-apps/bin/pjsua-* "$PJ_PREFIX/bin/pjsua"
  rm -rf "$work"
  echo "$PJ_BUILD_RECIPE" > "$PJ_STAMP"
  log "pjproject installed in $PJ_PREFIX"
}

install_packages
mkdir -p "$DEPS"
build_pjproject

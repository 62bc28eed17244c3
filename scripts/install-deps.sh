#!/usr/bin/env bash
# Installs what the build, the app and the tests need on Debian 12, then the
# interface's npm packages. Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  libcurl4-openssl-dev libssl-dev libzip-dev zlib1g-dev libsodium-dev libbrotli-dev libsecret-1-dev
  libspdlog-dev nlohmann-json3-dev libcpp-httplib-dev
  # the stand-in backend's speech and MP3 encoder
  libespeak-ng-dev libmp3lame-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the app's media playback, decoding and recording in the webview (the
  # recorder needs the transcoding elements of the "bad" set)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # the app's link opener
  xdg-utils
  # the interface's emoji (voice names, headings, "🟢 Ativo"), which Debian
  # otherwise draws as empty boxes
  fonts-noto-color-emoji
  # tests: a display, window inspection, clipboard, a private keyring, speech for the stand-in
  xvfb xauth x11-utils xclip imagemagick xdotool
  dbus dbus-x11 gnome-keyring libsecret-tools
  espeak-ng sox libsox-fmt-mp3
  # the benchmark's yardstick for the MP3 conversion
  lame
  # tests: reading the MP3 files the interface writes, and making the voice
  # reference files in every accepted container, a video among them
  ffmpeg
  chromium
  binutils-mingw-w64-x86-64
  util-linux zip unzip strace
)
command -v npm > /dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2> /dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (sudo ./scripts/install-deps.sh) and run again." >&2
    exit 1
  fi
  echo "Installing ${#missing[@]} Debian packages..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

# npm ci only when the lock file changed since the last install.
if [[ ! -f ui/node_modules/.package-lock.json || ui/package-lock.json -nt ui/node_modules/.package-lock.json ]]; then
  echo "Installing the interface's npm packages..."
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
fi
# The MP3 encoder's script, made to reuse its work arrays (see the script).
node scripts/patch-mp3-encoder.mjs
ln -sfn ../ui/node_modules tests/node_modules
# ESLint's configuration at the root loads its plugins from here.
ln -sfn ui/node_modules node_modules

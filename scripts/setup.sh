#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Feltcast
# needs. This list is the project's single list of dependencies: add to it here
# and nowhere else. Idempotent: installs only what is missing and refreshes the
# package index only then.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache mold pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg
  # foundation libraries
  libboost1.81-dev libboost-url1.81-dev nlohmann-json3-dev libspdlog-dev
  libfmt-dev libcli11-dev libpcre2-dev libsqlite3-dev
  # network, TLS, keychain
  libcurl4-openssl-dev libssl-dev libsecret-1-dev libglib2.0-dev
  # python extension module
  python3 python3-dev
  # GPU (OpenGL ES through EGL; Mesa's llvmpipe when there is no GPU)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev
  # video and audio codecs (libx264/libx265 come with libavcodec)
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  # text and images
  libcairo2-dev libpango1.0-dev libfontconfig-dev libharfbuzz-dev
  libpng-dev libturbojpeg0-dev libwebp-dev
  fonts-inter fonts-league-spartan fonts-bebas-neue fonts-urw-base35
  fonts-noto-core fonts-dejavu-core
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "setup: installing ${#missing[@]} missing package(s): ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: done"

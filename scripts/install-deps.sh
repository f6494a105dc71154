#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Safe to run again: when
# everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libssl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libturbojpeg0-dev libpng-dev
  libcairo2-dev libpango1.0-dev librsvg2-dev
  libsdl2-dev libx11-dev librlottie-dev libmpv-dev
  fonts-lato fonts-manrope
  libcpp-httplib-dev openssl ca-certificates ffmpeg
  xvfb xdotool xclip x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  nlohmann-json3-dev libicu-dev libplist-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libargon2-dev
  libsqlite3-dev libpugixml-dev libopencore-amrnb-dev libzxing-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libcairo2-dev libpango1.0-dev libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev fonts-wqy-microhei
  fonts-noto-color-emoji
  # What the CJK font lacks or draws blank: the other scripts (Thai, Devanagari, Arabic, ...) and signs such as "℃"
  # and "␀" from the Noto fonts, with DejaVu behind them.
  fonts-noto-core fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  # The README's script that registers a number over HTTP, which a test runs as written.
  curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

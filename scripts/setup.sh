#!/usr/bin/env bash
# Installs what building and testing Penmoor needs on a Debian 12 machine:
# the Debian packages that are missing, then the pinned npm packages.
# Safe to run again: it does nothing when everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # the page's toolchain and its browser tests
  nodejs npm chromium fonts-noto-cjk fonts-dejavu-core
  # the desktop shell
  build-essential cmake pkg-config libgtk-4-dev libwebkitgtk-6.0-dev
  libsecret-1-dev libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev
  libgtest-dev ca-certificates openssl
  # running the shell without a display, with a credential store, and driving it
  xvfb xauth dbus dbus-x11 gnome-keyring xdotool xclip
  # setpriv and prlimit, which the desktop tests start and limit the program with
  util-linux
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian; a working node and npm are enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, at the versions package-lock.json pins; reinstalled when the lock changes.
stamp=node_modules/.penmoor-lock-stamp
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$want" ]]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

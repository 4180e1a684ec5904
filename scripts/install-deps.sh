#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs to build, run and test.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev
  libopenjp2-7-dev liblcms2-dev libraw-dev libjpeg-turbo-progs
  # Which characters are emoji pictures
  libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  # What text of other scripts falls back to: Chinese, Japanese and Korean
  # (a small font of all three) and colour emoji
  fonts-wqy-microhei fonts-noto-color-emoji
  xvfb xauth x11-utils xclip poppler-utils qpdf
  # The window under a real window manager: the session test drives it
  # with xdotool
  openbox xdotool
  imagemagick python3-pil img2pdf bc
  libcups2-dev cups printer-driver-cups-pdf
  # DICOM and video reading
  libgdcm-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # Today's photographs: HEIC/AVIF, WebP, JPEG XL, EXIF; heif-convert for
  # the HEIC benchmark.
  libheif-dev libwebp-dev libjxl-dev libexif-dev libheif-examples
  # The desktop files and the Debian package: the MIME database the desktop
  # entry's types come from, the validators and the manual page reader the
  # install test runs, and dpkg-shlibdeps for the package's dependencies.
  shared-mime-info desktop-file-utils appstream man-db groff-base bsdextrautils dpkg-dev
  # lintian checks the package the package test packs
  lintian
  # HD Photo (JPEG XR) reading and writing
  libjxr-dev
  # Album documents: a ZIP container and its JSON manifest
  libzip-dev nlohmann-json3-dev
  # The hash pictures are kept once by
  libxxhash-dev
  # The album's MIME type as a desktop finds it: the install test asks
  # xdg-mime, which reads the database through libfile-mimeinfo-perl
  xdg-utils libfile-mimeinfo-perl
  # The accessibility test reads the running window over AT-SPI: the
  # registry, a D-Bus session for it, and the Python client
  at-spi2-core dbus-bin python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages Folioscribe needs to build, run and test.
# Idempotent: installs only what is missing and prints nothing when all is there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev
  # Qt 6: widgets, printing, platform plugins (xcb, offscreen), image format plugins
  qt6-base-dev qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  # image processing and files
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libopencv-photo-dev libtiff-dev libjpeg-dev libpng-dev
  # OCR, with the data of every language the OCR export dialog names
  libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-chi-tra
  tesseract-ocr-tha tesseract-ocr-deu tesseract-ocr-rus tesseract-ocr-ell tesseract-ocr-kor
  tesseract-ocr-spa tesseract-ocr-por tesseract-ocr-ita tesseract-ocr-swe tesseract-ocr-fra
  tesseract-ocr-ind tesseract-ocr-pol tesseract-ocr-hun tesseract-ocr-hrv tesseract-ocr-ron
  tesseract-ocr-jpn
  # barcodes, PDF, spreadsheets
  libzxing-dev libhpdf-dev libxlsxwriter-dev zlib1g-dev
  # cameras and control panels
  libudev-dev libv4l-dev libhidapi-dev
  # tests and benchmarks (poppler-utils reads exported PDFs back)
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev poppler-utils unzip
  # a private print server with a PDF printer for the real print test
  cups printer-driver-cups-pdf
  # the acceptance run clicks through the real window and reads Config.xml and pictures back
  xdotool libxml2-utils file
  # (x11-utils: xdpyinfo, which tells when a new virtual display takes connections)
  x11-utils
  # the linker (about three times faster on the large test executables)
  lld
  # a display for screenshots and start-up without a desktop, fonts
  xvfb xauth fonts-dejavu-core fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists when they are missing or older than a day.
lists=$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -1440 2>/dev/null | head -n 1)
if [ -z "$lists" ]; then
  echo "install-deps: updating package lists" >&2
  $SUDO apt-get update -qq
fi
echo "install-deps: installing ${missing[*]}" >&2
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

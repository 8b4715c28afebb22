#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Folvane need.
# Only what is missing is installed; safe to run any number of times.
#   --bench  also what the benchmarks compare against (make bench)
#   --fuzz   also the compiler of the fuzz targets (-DFOLVANE_FUZZ=ON)
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config python3
    # Qt 6 (qt6-base-dev brings Qt DBus: Show On Disk asks the file manager)
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
    # the X protocol's headers: whether a display offers direct rendering
    libxcb1-dev
    # the web engine that shows the pages of HTML books in the reader and
    # the store pages of the web results views
    qt6-webengine-dev
    # the script engine of the web-search plugins (Qt Qml)
    qt6-declarative-dev
    # the sound played when a mail was sent (QSoundEffect)
    qt6-multimedia-dev
    libgl-dev
    # libraries (libssl-dev: the fetcher's TLS transfers run on OpenSSL directly)
    libsqlite3-dev rapidjson-dev libssl-dev zlib1g-dev
    # the collation keys of long sorted lists (ICU, as Qt's collator uses)
    libicu-dev
    # the font configuration read ahead at start (fontconfig, as Qt's font database uses)
    libfontconfig-dev
    # PDF engines: poppler reads and draws, qpdf edits and writes
    libpoppler-qt6-dev libpoppler-glib-dev libqpdf-dev
    # archive tools the book readers run (with argument lists)
    zip unzip
    # book containers: archives, MOBI/Kindle and CHM read in-process; unar
    # for what libarchive refuses; the DjVu tools for DjVu pages
    libarchive-dev libmobi-dev libchm-dev unar djvulibre-bin
    # spell checking of the text areas, and the dictionary its tests check with
    libhunspell-dev hunspell-en-us
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # sending by mail: msmtp as the transport, a stand-in SMTP server for it
    msmtp python3-aiosmtpd
    # desktop registration: the desktop file checker and the MIME database,
    # and gio, whose look-up of a type's applications the tests ask
    desktop-file-utils shared-mime-info libglib2.0-bin
    # a second view of one folder (FUSE), whose locks the first view does not
    # see: the tests of two programs on one library open it through both
    bindfs
    # fonts for offscreen rendering in GUI tests
    fonts-dejavu-core
    # the drag and drop tests that run on a real X server
    xvfb xdotool
    # test certificates for the HTTPS tests
    openssl
    # PDF tools the PDF tests and benchmark check against
    poppler-utils qpdf
    # archive writers the extractor tests make their fixtures with (bsdtar,
    # 7z, chmcmd) and the extractor benchmark compares against
    libarchive-tools p7zip-full fp-utils-3.2.2
    # the writer of the EPUB and OpenDocument books the package reader tests read
    pandoc
    # the metadata writer the import tests set a PDF's dates with
    libimage-exiftool-perl
    # the type sniffer the EPUBs we write are checked with
    file
    # the HTML parser the metadata export's page is checked with
    libxml2-utils
    # the BibTeX reader the .bib export is checked with (and measured against)
    python3-bibtexparser
    # the converters: LibreOffice without a window for text documents,
    # calibre's ebook-convert for EPUB to AZW3 and for the MOBI and Kindle
    # books the record tests read (made from pandoc's EPUB at test time)
    libreoffice-writer-nogui calibre
    # the EXIF writer that tags the turned pictures the cover and page tests read
    libimage-exiftool-perl
)

for arg in "$@"; do
    case "$arg" in
        --bench) packages+=(citation-style-language-styles nginx-light wrk curl libmobi-tools libxcb-damage0-dev) ;;
        --fuzz) packages+=(clang libclang-rt-14-dev) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

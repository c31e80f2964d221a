#!/bin/sh
# Makes the Windows icon (org.tiloze.Updater.ico, committed) from the icon's one source, the SVG
# that Linux installs; run it again when the SVG changes. Needs ImageMagick.
set -e
cd "$(dirname "$0")"
convert -background none -density 384 org.tiloze.Updater.svg -depth 8 -define icon:auto-resize=256,64,48,32,24,16 \
  org.tiloze.Updater.ico

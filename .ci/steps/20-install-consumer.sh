#!/usr/bin/env bash
# The installed library serves a host built outside the tree, through CMake and pkg-config.
set -euo pipefail
build=${VEXO_BUILD_DIR:-build/default}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if [ -z "$(find "$build" -maxdepth 3 -name libVexoLib.so -print -quit)" ]; then
  echo "no native library in this build yet; nothing to install"
  exit 0
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S tests/package/consumer -B "$prefix/consumer-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer-build" >/dev/null
out=$(LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer-build/consumer")
echo "$out"
[ "$out" = "Init false, DeviceLastError 0" ]

# The same host through pkg-config.
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" g++ -std=c++20 tests/package/consumer/consumer.cpp \
  -o "$prefix/consumer-pc" $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vexolib)
[ "$(LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer-pc")" = "Init false, DeviceLastError 0" ]
echo "installed library: CMake package and pkg-config both serve a host"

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

# A host in C (<vexolib/vexolib.h>), through CMake from a C project and through pkg-config with
# the C compiler (the include folder only: the other flags are the C++ hosts').
c_expected="0 bridges, open: no bridge found"
cmake -S tests/package/consumer-c -B "$prefix/consumer-c-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer-c-build" >/dev/null
out=$(LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer-c-build/consumer_c")
echo "$out"
[ "$out" = "$c_expected" ]
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" cc -std=c99 -Wall -Wextra -Werror -pedantic \
  tests/package/consumer-c/consumer.c -o "$prefix/consumer-c-pc" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags-only-I --libs vexolib)
[ "$(LD_LIBRARY_PATH="$prefix/lib" "$prefix/consumer-c-pc")" = "$c_expected" ]

# The Python package loads the library the same install put beside it, with no path given.
loaded=$(PYTHONPATH="$prefix/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 python3 -c \
  'import vexolib; print(vexolib._native.lib._name, len(vexolib.list_bridges(examine=False)))')
echo "python: $loaded"
[ "$loaded" = "$prefix/lib/libVexoLib.so.1 0" ]
echo "installed library: CMake package and pkg-config both serve a host, in C++ and C, and Python"

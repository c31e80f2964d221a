#!/usr/bin/env bash
# The vexolib Python package for its users, end to end without hardware: checks that the Debian
# package carries it, unpacks it, and runs tests/python with Debian's Python and python3-pytest
# against the unpacked package, which finds the packaged library by itself: its codes against
# the header, then scripts against the emulated bridge as a device node (the bridges listed, one
# opened by its path, a generated file flashed with its progress and the unit's flash checked,
# a unit that vanishes, bad files, the reasons a bridge is not opened, an exchange, the README's
# example and the docstrings' examples). About 45 s, two thirds of it three flashes' mode pauses.
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../linux-package.sh"
prepare_package_step python3-pytest

expect_in_package '/usr/lib/python3/dist-packages/vexolib/__init__\.py' \
                  '/usr/lib/python3/dist-packages/vexolib/_installed\.py' '/usr/include/vexolib/vexolib\.h'
unpack_linux_package

echo "-- emulated node"
if [ -f build/emulated-node/CMakeCache.txt ]; then
  cmake build/emulated-node >/dev/null
else
  cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/emulated-node -j "$jobs" >/dev/null

echo "-- the packaged Python package against the emulated device"
export PYTHONDONTWRITEBYTECODE=1
unset VEXOLIB_LIBRARY
VEXO_PYTHON_PATH="$stage/usr/lib/python3/dist-packages" VEXO_NODE_BINARY=build/emulated-node/vexo-emulated-node \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python

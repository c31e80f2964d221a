# Sourced by the steps that run the packaged programs against the emulated bridge: the FUSE
# device they need, and the Debian package of the test image, built once for all of them.

need_fuse() {
  if [ ! -c /dev/fuse ]; then
    echo "no /dev/fuse: the emulated device node cannot be served on this machine" >&2
    exit 1
  fi
}

# Builds the package in build/linux-e2e (nothing to do when an earlier step has); sets `build`,
# `jobs` and `deb`.
build_linux_package() {
  jobs=$(nproc)
  build=build/linux-e2e
  echo "-- package build"
  # The test image, whose package cpack makes only when allowed, under a name that says so.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DVEXO_BUILD_TESTS=OFF -DVEXO_ALLOW_TEST_IMAGE=ON >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
  (cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
  deb=$(ls "$build"/tilo-ze-update_*-test-image.deb)
  echo "$deb"
}

# What every step that runs the package against the emulated bridge needs, and the step's own
# packages (the arguments); then the FUSE device and the package.
prepare_package_step() {
  need_packages libfuse3-dev fuse3 pkg-config dpkg-dev util-linux python3 libcli11-dev \
    nlohmann-json3-dev "$@"
  need_fuse
  build_linux_package
}

# Fails the step unless the package lists every path given (extended regular expressions; a
# path ends at the line's end or, for a link, at the space before its arrow).
expect_in_package() {
  local contents path
  echo "-- package contents"
  contents=$(dpkg-deb --contents "$deb")
  for path in "$@"; do
    grep -Eq " \.$path( |\$)" <<<"$contents" || { echo "missing in the package: $path" >&2; exit 1; }
  done
}

# Unpacks the package into a folder of its own, removed on the step's way out; sets `stage`.
unpack_linux_package() {
  stage=$(mktemp -d)
  trap 'rm -rf --one-file-system "$stage"' EXIT
  dpkg-deb -x "$deb" "$stage"
}

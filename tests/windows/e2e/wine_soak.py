#!/usr/bin/env python3
"""A soak by hand, not a CI case: many whole updates under Wine, several Wine sessions at once,
and not one may be lost.

Runs the whole update of wine_e2e.py (the dialogue, the 725 packets and their pauses, the unit's
flash, the debugger lines) --updates times, --at-once of them at a time, each in a Wine session
and with an emulated bridge of its own (tools/with-emulated-device --wine). Each update takes
about 47 s of real time, so the default 30 updates 4 at a time take about 7 minutes. Prints
every update's outcome as it ends, then how many completed; exits 1 when any did not.

    WINEPATH='Z:\\path\\to\\build\\windows\\vexolib' python3 tests/windows/e2e/wine_soak.py \\
      --program build/windows/updater/TILO_ZE_update.exe --tool tools/with-emulated-device \\
      --node-binary build/emulated-node/vexo-emulated-node \\
      --wine-prefix build/emulated-node/wine-prefix --image updater/firmware/tilo_ze_test_image.hex

(WINEPATH only for a build-tree program; the ZIP's finds VexoLib.dll beside it.)
"""
import argparse
import concurrent.futures
import shutil
import sys
import tempfile
import threading
import time

from wine_e2e import full_update
from linux_e2e import Failure  # found through the path that wine_e2e sets


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="TILO_ZE_update.exe")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--wine-prefix", required=True, help="the template prefix the tool keeps")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--updates", type=int, default=30)
    parser.add_argument("--at-once", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=150, help="seconds for one update")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="vexo-wine-soak-")
    printing = threading.Lock()

    def update(number):
        folder = tempfile.mkdtemp(dir=work)
        started = time.monotonic()
        try:
            note = full_update(args, folder)
            outcome = "PASS  update %d (%.1f s, %s)" % (number, time.monotonic() - started, note)
        except Failure as e:
            outcome = "FAIL  update %d after %.1f s: %s" % (number, time.monotonic() - started, e)
        with printing:
            print(outcome)
            sys.stdout.flush()
        return outcome.startswith("PASS")

    started = time.monotonic()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.at_once) as pool:
            passed = sum(pool.map(update, range(1, args.updates + 1)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("wine-soak: %d of %d whole updates completed, %d at a time, in %.0f s"
          % (passed, args.updates, args.at_once, time.monotonic() - started))
    return 0 if passed == args.updates else 1


if __name__ == "__main__":
    sys.exit(main())

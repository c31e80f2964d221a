#!/usr/bin/env python3
"""Several units at once: `vexo flash --all` against N emulated bridges (tools/with-emulated-device
--bridges N), N = 1, 2, 4, 8 by default, each round in alternating order (1 2 4 8, then 8 4 2 1),
so that every N meets the same machine. For each N: the wall time of the whole flash (from the
document's units, the longest run) and the CPU time of the vexo process (its own and its
children's user + system time, from wait4), with their ratio to one unit's.

The image is a generated file of a few packets, so that a run is mostly its two 5 s pauses: what
N units add is the cost of running them side by side, not the pauses.

    bench/units/units_bench.py --vexo build/default/bin/vexo [--units 1,2,4,8] [--rounds 2]
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def record(kind, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()


def image(path):
    with open(path, "w") as f:
        for line in (record(0, 0x4000, range(16)), record(0, 0x9000, range(8)), ":00000001FF"):
            f.write(line + "\n")
    return path


def flash_all(args, units, hex_path):
    """One flash --all of `units` bridges: (longest unit's seconds, CPU seconds of vexo)."""
    # vexo runs as the tool's command; its CPU is read by a wrapper that waits for it.
    wrapper = ("import os,resource,sys,json; pid=os.fork()\n"
               "if pid==0: os.execv(sys.argv[1], sys.argv[1:])\n"
               "_,status,ru=os.wait4(pid,0)\n"
               "sys.stderr.write(json.dumps({'cpu': ru.ru_utime+ru.ru_stime})+'\\n')\n"
               "sys.exit(os.waitstatus_to_exitcode(status))\n")
    command = [os.path.join(ROOT, "tools", "with-emulated-device"), "--node-binary", args.node_binary,
               "--bridges", str(units), "--", sys.executable, "-c", wrapper, args.vexo, "--json", "flash", "--all",
               "--yes", hex_path]
    env = dict(os.environ)
    if args.lib_dir:
        env["LD_LIBRARY_PATH"] = args.lib_dir
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    doc = json.loads(done.stdout)
    if done.returncode != 0 or len(doc["units"]) != units:
        raise SystemExit("flash --all of %d units failed: %s\n%s" % (units, done.stdout, done.stderr[-400:]))
    cpu = json.loads(done.stderr.strip().splitlines()[-1])["cpu"]
    return max(u["seconds"] for u in doc["units"]), cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vexo", required=True)
    parser.add_argument("--lib-dir")
    parser.add_argument("--node-binary", default=os.path.join(ROOT, "build", "emulated-node", "vexo-emulated-node"))
    parser.add_argument("--units", default="1,2,4,8")
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    counts = [int(n) for n in args.units.split(",")]
    results = {n: [] for n in counts}
    with tempfile.TemporaryDirectory() as work:
        hex_path = image(os.path.join(work, "few.hex"))
        for round_ in range(args.rounds):
            for n in (counts if round_ % 2 == 0 else list(reversed(counts))):
                results[n].append(flash_all(args, n, hex_path))
    base_wall = statistics.median(w for w, _ in results[counts[0]])
    base_cpu = statistics.median(c for _, c in results[counts[0]])
    print("%6s  %10s  %10s  %12s  %10s" % ("units", "wall s", "vs one", "vexo CPU ms", "vs one"))
    for n in counts:
        wall = statistics.median(w for w, _ in results[n])
        cpu = statistics.median(c for _, c in results[n])
        print("%6d  %10.2f  %10.3f  %12.1f  %10.2f" % (n, wall, wall / base_wall, cpu * 1000, cpu / base_cpu))
    return 0


if __name__ == "__main__":
    sys.exit(main())

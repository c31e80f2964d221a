#!/usr/bin/env python3
"""The C names the shared library exports are the functions <vexolib/vexolib.h> declares.

ELF (--elf LIB): `objdump -T`; every C name carries the version node given (--node), and no
other defined name has a version of its own, so the C++ interface is exported as before.
PE (--pe DLL): `objdump -p`, the DLL's export table.
"""
import argparse
import re
import subprocess
import sys

DECLARATION = re.compile(r"VEXOLIB_API\s[^;{}]*?\b(vexo_\w+)\s*\(", re.S)


def declared(header):
    with open(header) as f:
        text = re.sub(r"/\*.*?\*/", " ", f.read(), flags=re.S)
    return set(DECLARATION.findall(text))


def elf_exports(objdump, library):
    """{name: version} of the defined dynamic symbols."""
    out = subprocess.run([objdump, "-T", library], check=True, capture_output=True, text=True).stdout
    exports = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 4 or not re.fullmatch(r"[0-9a-f]{8,16}", fields[0]) or "*UND*" in fields:
            continue
        # GNU objdump names an unversioned symbol's version "Base", llvm-objdump leaves it out.
        version = fields[-2].strip("()")
        exports[fields[-1]] = "Base" if re.fullmatch(r"[0-9a-f]{8,16}", version) else version
    return exports


def pe_exports(objdump, dll):
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", table[1], re.M))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--header", required=True)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--elf")
    parser.add_argument("--node", help="the C names' version node, with --elf")
    parser.add_argument("--pe")
    args = parser.parse_args()

    wanted = declared(args.header)
    problems = []
    if len(wanted) < 10:
        problems.append("the header declares only %s" % sorted(wanted))
    if args.elf:
        exports = elf_exports(args.objdump, args.elf)
        names = {n for n in exports if n.startswith("vexo_")}
        problems += ["%s: version %s, not %s" % (n, exports[n], args.node)
                     for n in sorted(names) if exports[n] != args.node]
        problems += ["%s: a C++ name with the version %s" % (n, v) for n, v in sorted(exports.items())
                     if not n.startswith("vexo_") and v not in ("Base", n)]
    else:
        names = {n for n in pe_exports(args.objdump, args.pe) if n.startswith("vexo_")}
    problems += ["declared, not exported: " + n for n in sorted(wanted - names)]
    problems += ["exported, not declared: " + n for n in sorted(names - wanted)]
    for p in problems:
        print(p)
    if not problems:
        print("%d C names exported as declared" % len(wanted))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

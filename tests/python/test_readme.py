"""The README's Python example, taken from the README itself, runs against the emulated bridge
and flashes the unit."""
import os
import re

from conftest import ROOT, few_packets_flash


def readme_example():
    text = open(os.path.join(ROOT, "README.md")).read()
    section = text.split("\n## Python\n", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readme_example_lists_the_bridges_and_flashes_one(emulated, hex_file):
    run = emulated.run(readme_example(), args=[hex_file])
    assert run.exit_code == 0, run.out + run.err
    assert run.out.splitlines()[0] == "/dev/hidraw2 VX0001 ATTACHED 1.0.0.0"
    assert run.out.endswith("100 %  phase 5\ndone\n"), run.out
    assert run.flash() == few_packets_flash()

/*
 * Ties the options of flash and send to fields of the Invocation that the caller passes in. CLI11
 * keeps references to those fields and fills them while it parses, so the Invocation must outlive
 * the parse and stay at its address.
 */
#include "CommandOptions.h"

#include "cli/HelpFormatter.h"  // CLI11, as the project compiles it

namespace Vexo {

void FlashOptions(CLI::App& sub, Invocation& inv) {
  sub.add_option("FILE", inv.file, "The Intel HEX file (a pipe or /dev/stdin will do)")->required();
  sub.add_flag("-y,--yes", inv.yes, "Do not ask for confirmation on a terminal");
  sub.add_flag("--all", inv.all, "Every usable bridge at once, each unit with a run of its own");
  sub.add_flag("--each", inv.each, "Each bridge as it arrives, once, until Ctrl-C or --count units");
  // CLI11 refuses 0 here, so a count of 0 in the Invocation can only mean that the option was not
  // given.
  sub.add_option("--count", inv.count, "With --each: stop after this many units")->check(CLI::PositiveNumber);
  sub.add_flag("--again", inv.again, "With --each: a unit unplugged and plugged back in is flashed again");
  sub.add_option("--log", inv.log, "Append one JSON line per unit and attempt to this file");
}

void SendOptions(CLI::App& sub, Invocation& inv) {
  sub.add_option("HEXBYTES", inv.bytes,
                 "Up to 64 bytes as pairs of hexadecimal digits (\"cc\", \"99 00 01\", \"0x99 0x01\"); "
                 "the missing ones are 0")
      ->required();
}

}  // namespace Vexo

// Standard input, output and error belong to the program. A program started with one of them
// closed (a launcher, a service, a script that ran `2>&-`) would hand that number to the next
// file it opens, and a line meant for standard error would then land in that file: a device
// node, say. So our programs call this before they do anything else.
#pragma once

namespace Process {

// Opens the null device on each of descriptors 0, 1 and 2 that is closed (POSIX); nothing to do
// on Windows, whose standard handles are not reused by the files a program opens. False when a
// closed one could not be opened: the program should then stop at once.
bool KeepStandardStreamsOpen();

}  // namespace Process

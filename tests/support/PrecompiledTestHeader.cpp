// Compiled only so that the build makes the test framework's precompiled header, which every
// test program reuses; the program it makes holds no test.

#pragma once
// The text --help prints: every mode, switch and option of the Linux program, one place to add
// a new option's line.

const char* ProgramUsage();

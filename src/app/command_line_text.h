#pragma once
// The command line text every os host of the program is given before the saver starts.

#include <string>
#include <vector>

// The command line as the saver reads it: the program name (quoted when it holds a space), then
// the remaining arguments separated by spaces.
std::string CommandLineText(const char* program, const std::vector<std::string>& arguments);

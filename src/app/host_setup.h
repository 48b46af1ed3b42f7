#pragma once
// What every os host of the program is given before the saver starts: the embedded resources and
// the command line text the saver reads.

#include <string>
#include <vector>

#include "platform/os/basic_os_host.h"

// The command line as the saver reads it: the program name (quoted when it holds a space), then
// the remaining arguments separated by spaces.
std::string CommandLineText(const char* program, const std::vector<std::string>& arguments);

// Hands the resources linked into the executable to the host.
void AddEmbeddedResources(BasicOsHost& host);

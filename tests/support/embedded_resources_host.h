#pragma once
// Hands a host the resources linked into the program, as the program's own start does.

#include "platform/os/basic_os_host.h"

// Every entry of the embedded resource table, added to the host under its type and id.
void AddEmbeddedResources(BasicOsHost& host);

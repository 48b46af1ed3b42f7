#pragma once
// Hands a host the resources linked into the program.

#include <cstddef>

#include "platform/os/basic_os_host.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/process_memory.h"

// Every entry of the embedded resource table, added to the host under its type and id. The
// bytes are the executable's read-only data: once loaded from, the process may leave them to
// the file. Inline, like the table's lookup, so the table's object (which only programs link)
// comes after its user on the link line.
inline void AddEmbeddedResources(BasicOsHost& host) {
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i) {
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
    AddReleasableFileBytes(table[i].data, table[i].size);
  }
}

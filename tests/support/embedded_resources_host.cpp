/*
 * Passes each row of the linked-in resource table to the host; a null table adds nothing.
 */
#include "support/embedded_resources_host.h"

#include "platform/os/embedded_resources.h"

void AddEmbeddedResources(BasicOsHost& host) {
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i)
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
}

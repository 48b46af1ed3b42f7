#include "app/host_setup.h"

#include "platform/os/embedded_resources.h"
#include "platform/os/process_memory.h"

std::string CommandLineText(const char* program, const std::vector<std::string>& arguments) {
  std::string text = program ? program : "quellorin";
  if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
  for (const std::string& arg : arguments) text += " " + arg;
  return text;
}

void AddEmbeddedResources(BasicOsHost& host) {
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i) {
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
    // Linked into the executable's read-only data: read once by loading, then left to the file.
    AddReleasableFileBytes(table[i].data, table[i].size);
  }
}

#pragma once
// The resources linked into the executable (the equivalent of a resource script): each is a
// (type, id) pair and the bytes of the file the manifest names. The table is generated at build
// time from resources/manifest.cmake; a resource whose file did not exist is simply absent.

#include <cstddef>
#include <cstring>

struct EmbeddedResource {
  const char* type;           // upper-case type name, e.g. "MEDIADATA", "SOUND", "BITMAP"
  int id;                     // numeric resource id
  const unsigned char* data;  // first byte
  std::size_t size;           // byte length
};

// Returns the table and stores its length in *count. Defined by the generated resource object,
// which only the executable (and tests that ask for the real resources) link.
const EmbeddedResource* EmbeddedResourceTable(std::size_t* count);

// The resource of that (upper-case) type and id, or null.
inline const EmbeddedResource* FindEmbeddedResource(const char* type, int id) {
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i)
    if (table[i].id == id && std::strcmp(table[i].type, type) == 0) return &table[i];
  return nullptr;
}

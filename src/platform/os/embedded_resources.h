#pragma once
// The resources linked into the executable (the equivalent of a resource script): each is a
// (type, id) pair and the bytes of the file the manifest names. The table is generated at build
// time from resources/manifest.cmake; a resource whose file did not exist is simply absent.

#include <cstddef>

struct EmbeddedResource {
  const char* type;           // upper-case type name, e.g. "MEDIADATA", "SOUND", "BITMAP"
  int id;                     // numeric resource id
  const unsigned char* data;  // first byte
  std::size_t size;           // byte length
};

// Returns the table and stores its length in *count. Defined by the generated resource object,
// which only the executable (and tests that ask for the real resources) link.
const EmbeddedResource* EmbeddedResourceTable(std::size_t* count);

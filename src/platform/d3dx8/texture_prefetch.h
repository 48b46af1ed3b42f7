#pragma once
// Texture files prepared ahead of their loading on worker threads. A loader that knows which
// files come next hands them over first; D3DXCreateTextureFromFileInMemoryEx then finds the
// prepared levels of a file it is given (same bytes, same format, default size, full chain, box
// filter, no colour key) and only creates the texture and copies them. A file nobody prefetched,
// or whose preparation failed, is prepared by the call itself, errors reported as always.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx8/prepared_texture.h"

// Queues the file (its bytes are copied) for preparation in `format` (D3DFMT_UNKNOWN: the
// file's own). Returns a ticket for D3DXCancelTexturePrefetch; 0 when nothing was queued. The
// same bytes queued again in the same format share the one preparation, each with its ticket.
std::uint64_t D3DXPrefetchTextureFromFileInMemory(const void* data, UINT dataSize,
                                                  D3DFORMAT format);

// The same, for a file whose bytes the caller keeps in shared hands: the preparation holds them
// as they are, no copy, for as long as it is held or running. The bytes must not change.
using SharedFileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
std::uint64_t D3DXPrefetchTextureFromSharedFile(SharedFileBytes file, D3DFORMAT format);

// Gives up the ticket; a preparation nobody holds a ticket of any more is forgotten (work in
// progress finishes and is thrown away).
void D3DXCancelTexturePrefetch(std::uint64_t ticket);

// Takes the prefetched preparation of these bytes in this format: waits while a worker is on
// it, does it on this thread when none has started. False when there is none or it failed.
bool TakePrefetchedTexture(const std::uint8_t* bytes, std::size_t size, D3DFORMAT format,
                           PreparedTexture* out);

// What the prefetch has done since the process began: preparations queued (a file queued again
// while its preparation waits counts once), taken by a creation, and given up untaken.
struct TexturePrefetchCounts {
  std::uint64_t queued = 0, taken = 0, givenUp = 0;
};
TexturePrefetchCounts D3DXTexturePrefetchCounts();

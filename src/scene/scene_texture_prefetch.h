#pragma once
// A warm start for the scene's textures. While the device starts and the loading picture shows,
// the main thread compiles the first programs and the worker threads would sit idle; so every
// image the scene pack keeps under Texture\ is handed to the texture prefetch first, in the
// format the texture store will ask for. The loaders then find most files prepared. A prefetch
// only ever serves the bytes and format it was made from, so what is loaded does not change;
// what the loaders never ask for is given up when loading ends.

#include <cstdint>

#include "media/media_pack.h"

class TextureStore;

// Starts extracting and queueing the images on a thread of its own, in the formats `store` will
// ask for (it must be initialised: it settles each file's format; it is read only before this
// returns). Does nothing when a warm start is running.
void StartSceneTexturePrefetch(const TextureStore& store);

// Waits until every file is queued: called before the first loader asks for one, so a loader
// never prepares a file the warm start then queues again for nothing.
void AwaitSceneTexturePrefetchQueue();

// Hands over the file `name` (as PackNamesEqual matches it) the warm start extracted from this
// same pack: the malloc'd bytes become the caller's (null and 0 where the extraction failed,
// as PackExtract would give). False when the warm start did not extract that name.
bool TakeSceneTexturePrefetchFile(const MediaPack& pack, const char* name, std::uint8_t** data,
                                  std::uint32_t* length);

// Gives up every preparation the loaders did not take and frees the files nobody took.
// Whoever starts a warm start ends it.
void EndSceneTexturePrefetch();

#pragma once
// A warm start for the scene's textures. While the device starts and the loading picture shows,
// the main thread compiles the first programs and the worker threads would sit idle; so every
// image the scene pack keeps under Texture\ is handed to the texture prefetch first, in the
// format the texture store will ask for. The loaders then find most files prepared. A prefetch
// only ever serves the bytes and format it was made from, so what is loaded does not change;
// what the loaders never ask for is given up when loading ends.

// Starts extracting and queueing the images on a thread of its own (the texture store must be
// initialised: it settles each file's format). Does nothing when a warm start is running.
void StartSceneTexturePrefetch();

// Waits until every file is queued: called before the first loader asks for one, so a loader
// never prepares a file the warm start then queues again for nothing.
void AwaitSceneTexturePrefetchQueue();

// Gives up every preparation the loaders did not take. Whoever starts a warm start ends it.
void EndSceneTexturePrefetch();

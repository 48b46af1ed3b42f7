#pragma once
// Loads Mesa's driver file before the GL library asks for it, binding its symbols (and those of
// the compiler library it brings) within its own dependencies first. Left to the GL library, every
// symbol the driver and its compiler look up, at load and at each first call, is searched for in
// the program's own libraries first, ninety-odd of them (the dialog's toolkit brings most):
// measured on a 15-core llvmpipe machine, the Direct3D object came 6 ms sooner and the first
// frame about 20 ms sooner, the compiles of loading included. The GL library later opens the same
// file and is handed the copy already loaded.
//
// Only where no GPU render node exists (or software rendering is forced): there the driver is
// certainly Mesa's software one; with a GPU, another vendor's driver may be the one that runs.

#include <string>
#include <vector>

// Whether to preload: no render node, or LIBGL_ALWAYS_SOFTWARE set to anything but "0".
bool SoftwareDriverPreloadWanted(bool renderNodePresent, const char* alwaysSoftware);

// Where to look for the driver, in order: the folders of LIBGL_DRIVERS_PATH (colon-separated)
// when it is set, since Mesa then looks there only; else "dri" beside the C library (and under
// /usr for a C library in /lib), then the usual system folders.
std::vector<std::string> SoftwareDriverFolders(const char* driversPath, const std::string& cLibraryFolder);

// Loads swrast_dri.so from the first folder holding it. False where it was not wanted, not found,
// or did not load (the GL library then loads its driver as it always did).
bool PreloadSoftwareGlDriver();

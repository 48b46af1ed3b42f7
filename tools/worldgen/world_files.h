#pragma once
// Encoders of the scene's data files, in the packed little-endian layouts the loaders read.

#include <string>
#include <vector>

#include "image_files.h"
#include "valley_layout.h"
#include "world_contents.h"

FileBytes EncodeRiverFile(const std::vector<WaterStripPlan>& strips);     // Data\Road.erd
FileBytes EncodeGrassFile(const std::vector<GrassPatchPlan>& patches);    // Data\grass.egr
FileBytes EncodeBillboardFile(const std::vector<BillboardPlan>& boards);  // Data\Billboard.ebl
FileBytes EncodeSkyBoxFile(const std::vector<std::string>& faceNames);    // Data\SkyBox.esb
FileBytes EncodeTrackFile(const std::vector<TrackPlan>& tracks);          // Data\Cam_Tracks.evd

/*
 * Turns the planners' lists into the packs' data files, each function filling one ByteWriter front
 * to back and handing over its bytes. A 32-bit count leads and the records follow with no
 * separators, so a reader must walk them in the same order and with the same widths. The planners'
 * double coordinates narrow to 32-bit floats here.
 */
#include "world_files.h"

#include "byte_writer.h"

FileBytes EncodeRiverFile(const std::vector<WaterStripPlan>& strips) {
  ByteWriter w;
  w.I32(static_cast<std::int32_t>(strips.size()));
  for (const WaterStripPlan& s : strips) {
    w.U16(static_cast<std::uint16_t>(s.points.size()));
    w.U16(0);  // unused
    w.CString(s.texture);
    w.F32(s.textureLength);
    w.I32(s.closed ? 1 : 0);
    for (const auto& p : s.points)
      for (float f : p) w.F32(f);
  }
  return w.Take();
}

FileBytes EncodeGrassFile(const std::vector<GrassPatchPlan>& patches) {
  ByteWriter w;
  w.I32(static_cast<std::int32_t>(patches.size()));
  for (const GrassPatchPlan& p : patches) {
    w.F32(static_cast<float>(p.centre.x));
    w.F32(static_cast<float>(p.centre.y));
    w.F32(static_cast<float>(p.centre.z));
    w.I32(p.count);
  }
  return w.Take();
}

FileBytes EncodeBillboardFile(const std::vector<BillboardPlan>& boards) {
  ByteWriter w;
  w.I32(static_cast<std::int32_t>(boards.size()));
  for (const BillboardPlan& b : boards) {
    // This is the quad's anchor, not the ground under the plant: at scale 2 on ground 0 it lies at
    // 3 - 0.06 - 0.12 = 2.82.
    w.F32(static_cast<float>(b.position.x));
    w.F32(static_cast<float>(b.position.y));
    w.F32(static_cast<float>(b.position.z));
    w.F32(b.scale);
    w.I32(b.kind);
  }
  return w.Take();
}

FileBytes EncodeSkyBoxFile(const std::vector<std::string>& faceNames) {
  ByteWriter w;
  // Six names make one sky box, so six names give a count of 1.
  w.I32(static_cast<std::int32_t>(faceNames.size() / 6));
  for (const std::string& n : faceNames) w.CString(n);
  return w.Take();
}

FileBytes EncodeTrackFile(const std::vector<TrackPlan>& tracks) {
  ByteWriter w;
  w.I32(static_cast<std::int32_t>(tracks.size()));
  for (const TrackPlan& t : tracks) {
    w.U32(static_cast<std::uint32_t>(t.keys.size()) & 0xFFFFu);
    w.U8(t.closed ? 1 : 0);
    w.U8(t.excludedFromShots ? 1 : 0);
    w.U8(t.fixedCamera ? 1 : 0);
    for (const TrackKeyPlan& k : t.keys) {
      w.F32(static_cast<float>(k.position.x));
      w.F32(static_cast<float>(k.position.y));
      w.F32(static_cast<float>(k.position.z));
      // The flag sets the record's length: a key takes 21 bytes without a target and 33 with one.
      w.U8(k.hasTarget ? 1 : 0);
      if (k.hasTarget) {
        w.F32(static_cast<float>(k.target.x));
        w.F32(static_cast<float>(k.target.y));
        w.F32(static_cast<float>(k.target.z));
      }
      w.F32(k.speed);  // speed before pause, as the file has it
      w.F32(k.pause);
    }
  }
  return w.Take();
}

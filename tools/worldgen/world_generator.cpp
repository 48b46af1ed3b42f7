/*
 * Builds the valley from one seed and writes the results the caller asked for. GenerateWorld makes
 * the layout, samples it into the terrain grid, lays the camera tracks and then plans plants
 * around them; WriteScene turns that into pack files, after which the modules add theirs and the
 * tracks are adjusted and saved. Painted images also collect in one picture list, which the
 * contact sheet and the single PNGs draw on at the end. Failures are gathered in a flag instead of
 * stopping the run.
 */
#include "world_generator.h"

#include <cstdio>
#include <string>

#include "camera_tracks.h"
#include "contact_sheet.h"
#include "ground_textures.h"
#include "landscape_render.h"
#include "layout_map.h"
#include "pack_folder.h"
#include "plant_textures.h"
#include "program_pictures.h"
#include "random_stream.h"
#include "shader_sources.h"
#include "sky_textures.h"
#include "sprite_textures.h"
#include "terrain_grid.h"
#include "valley_layout.h"
#include "vegetation_plan.h"
#include "world_contents.h"
#include "world_files.h"
#include "world_module.h"

namespace {
// Copies the characters without the closing zero. Because the result is a copy, a caller may pass
// the c_str() of a temporary string.
FileBytes Text(const char* s) { return FileBytes(s, s + std::char_traits<char>::length(s)); }

// Pictures kept for the review sheet, by pack path.
struct Picture {
  // The full pack path for the scene's textures, but a bare file name or label for glyphs, the
  // loading picture and the bitmaps.
  std::string name;
  Image image;
};

// Writes the scene's own files except the camera tracks, which GenerateWorld adds once they are
// final. The &= evaluates its right side even when ok is already false, so one failed Add doesn't
// keep later files from being tried.
bool WriteScene(PackFolder& pack, const ValleyLayout& layout, const TerrainGrid& grid,
                const WorldContents& contents, std::uint64_t seed, std::vector<Picture>& pictures) {
  bool ok = true;
  ok &= pack.Add("Data\\Road.erd", EncodeRiverFile(layout.WaterStrips()));
  ok &= pack.Add("Data\\Land.eld", grid.EncodeLandFile());
  ok &= pack.Add("Data\\grass.egr", EncodeGrassFile(contents.grass));
  ok &= pack.Add("Data\\Billboard.ebl", EncodeBillboardFile(contents.billboards));
  std::vector<std::string> faces;
  // These names must match the paths the faces are packed under further down, apart from the
  // direction of the slashes.
  for (int f = 0; f < 6; ++f)
    faces.push_back(std::string("Texture/SkyBox/valley_") + SkyFaceSuffix(f) + ".jpg");
  ok &= pack.Add("Data\\SkyBox.esb", EncodeSkyBoxFile(faces));
  ok &= pack.Add("shaders\\WaterFall.vsh", Text(WaterfallShaderSource().c_str()));
  ok &= pack.Add("shaders\\River.vsh", Text(RiverShaderSource()));
  ok &= pack.Add("shaders\\grass.vsh", Text(GrassShaderSource()));
  ok &= pack.Add("shaders\\BillBoard.vsh", Text(BillboardShaderSource()));

  for (unsigned slot = 0; slot < kGroundSlotCount; ++slot) {
    Image tex = PaintGroundTexture(slot, seed);
    std::string name = std::string("Texture\\Terra\\") + GroundTextureName(slot);
    // The black slot is kept as an uncompressed bitmap, the others as JPEG. The extension comes
    // with GroundTextureName, so a change of encoding has to be made there too.
    ok &= pack.Add(name, slot == kSlotBlack ? EncodeBmp24(tex) : EncodeJpeg(tex, 88));
    pictures.push_back({name, tex});
  }
  SkyModel sky(seed);
  (void)layout;
  for (int f = 0; f < 6; ++f) {
    Image face = PaintSkyFace(sky, f, 1024);
    std::string name = std::string("Texture\\SkyBox\\valley_") + SkyFaceSuffix(f) + ".jpg";
    ok &= pack.Add(name, EncodeJpeg(face, 90), true);
    pictures.push_back({name, face});
  }
  // Encoding must come before the move, which gives the pixels away to the picture list.
  auto tga = [&](const std::string& name, Image image) {
    ok &= pack.Add(name, EncodeTga(image));
    pictures.push_back({name, std::move(image)});
  };
  tga("Texture\\corona.tga", PaintCoronaGlow());
  tga("Texture\\coronacircle.tga", PaintFlareCircle());
  tga("Texture\\coronaringa.tga", PaintFlareRing());
  tga("Texture\\smoke.tga", PaintSprayStreaks(seed));
  const char* water[3] = {"Texture\\water.tga", "Texture\\water2.tga", "Texture\\water3.tga"};
  for (int i = 0; i < 3; ++i) tga(water[i], PaintWater(i, seed));
  tga("Texture\\grass5.tga", PaintGrassBlades(seed));
  // One plant for each billboard kind that PlanBillboards hands out, 0 to 9. The name pattern has
  // room for a single digit: kind 7 gives tree07.tga.
  for (int k = 0; k < 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Texture\\tree0%i.tga", k);
    tga(name, PaintBillboardPlant(k, seed));
  }
  return ok;
}
// Paints the textures afresh instead of taking them from the picture list, since bitmaps can be
// requested without packs. They are pushed in order, so an index into ground is the slot and an
// index into plants is the billboard kind.
LandscapeAssets Assets(const ValleyLayout& layout, const TerrainGrid& grid,
                       const WorldContents& contents, const SkyModel& sky, std::uint64_t seed) {
  LandscapeAssets a{layout, grid, contents, sky, {}, {}};
  for (unsigned slot = 0; slot < kGroundSlotCount; ++slot)
    a.ground.push_back(PaintGroundTexture(slot, seed));
  for (int k = 0; k < 10; ++k) a.plants.push_back(PaintBillboardPlant(k, seed));
  return a;
}
}  // namespace

bool GenerateWorld(const WorldOptions& options) {
  RandomStream root(options.seed);
  ValleyLayout layout(options.seed);
  TerrainGrid grid(layout);
  WorldContents contents;
  // Tracks come first because both planners reject spots near camera points. A tree of scale 5,
  // for example, must stand at least 5 * 0.8 + 1.5 = 5.5 units away from any camera point lower
  // than 11 units above its ground.
  contents.tracks = BuildCameraTracks(layout, grid);
  contents.billboards = PlanBillboards(layout, grid, contents.tracks, root.Fork("billboards"));
  contents.grass = PlanGrass(layout, grid, contents.tracks, root.Fork("grass"));
  bool ok = true;
  std::vector<Picture> pictures;
  SkyModel sky(options.seed);

  // Without a packs folder the modules don't run, so contents.models stays empty and the map shows
  // the tracks as first built.
  if (!options.packsDir.empty()) {
    PackFolder pack452(options.packsDir + "/pack452");
    PackFolder pack453(options.packsDir + "/pack453");
    ok &= WriteScene(pack453, layout, grid, contents, options.seed, pictures);
    // One context serves the modules in turn. Bounds pushed into standing land in contents.models,
    // where later modules and KeepTracksClear see them, and numbers drawn straight from random
    // shift what the next module draws.
    WorldModuleContext context{layout,          grid,    contents,
                               contents.models, pack453, root.Fork("modules")};
    for (WorldModule* module : WorldModules()) {
      if (!module->Generate(context)) {
        std::fprintf(stderr, "worldgen: module %s failed\n", module->Name());
        ok = false;
      }
    }
    // The tracks have the last word: wherever a model or a billboard ended up too near a camera,
    // the camera moves, so the clearance holds whatever the planners placed.
    KeepTracksClear(contents.tracks, layout, grid, contents);
    // Encoded only now, so the file holds the tracks as KeepTracksClear left them.
    ok &= pack453.Add("Data\\Cam_Tracks.evd", EncodeTrackFile(contents.tracks));
    LandscapeAssets assets = Assets(layout, grid, contents, sky, options.seed);
    std::vector<std::string> glyphs = GlyphFileNames();
    for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) {
      Image g = PaintGlyph(i);
      ok &= pack452.Add("Digits\\" + glyphs[i], EncodeJpeg(g, 95));
      pictures.push_back({glyphs[i], g});
    }
    Image loader = PaintLoadingPicture(assets);
    ok &= pack452.Add("Notification\\Loader.jpg", EncodeJpeg(loader, 90));
    pictures.push_back({"Loader.jpg", loader});
    // Listings follow the last Add to either folder.
    ok &= pack452.WriteListing(options.packsDir + "/pack452.list");
    ok &= pack453.WriteListing(options.packsDir + "/pack453.list");
  }
  if (!options.bitmapsDir.empty()) {
    LandscapeAssets assets = Assets(layout, grid, contents, sky, options.seed);
    const std::string dir = options.bitmapsDir + "/";
    Image preview = PaintPreviewBitmap(assets), dialog = PaintDialogBitmap(assets),
          about = PaintAboutBitmap(assets);
    ok &= WriteWholeFile(dir + "bitmap_432.bmp", EncodeBmp24(preview));
    ok &= WriteWholeFile(dir + "bitmap_434.bmp", EncodeBmp24(dialog));
    ok &= WriteWholeFile(dir + "bitmap_437.bmp", EncodeBmp24(about));
    std::vector<Image> icons = PaintIcons();
    ok &= WriteWholeFile(dir + "icon_224.ico", EncodeIcon(icons));
    for (int size : kDesktopIconSizes)
      ok &= WriteWholeFile(dir + "icon_" + std::to_string(size) + ".png",
                           EncodePng(PaintIcon(size), true));
    pictures.push_back({"bitmap_432", preview});
    pictures.push_back({"bitmap_434", dialog});
    pictures.push_back({"bitmap_437", about});
    for (Image& i : icons) pictures.push_back({"icon", i});
  }
  if (!options.mapPath.empty())
    ok &= WriteWholeFile(options.mapPath, EncodePng(DrawLayoutMap(layout, grid, contents), false));
  // Shows only pictures from the branches that ran: with just a bitmaps folder set, the sheet has
  // no textures or glyphs.
  if (!options.sheetPath.empty()) {
    std::vector<Image> images;
    for (const Picture& p : pictures) images.push_back(p.image);
    ok &= WriteWholeFile(options.sheetPath, EncodePng(DrawContactSheet(images), false));
  }
  if (!options.reviewDir.empty())
    for (const Picture& p : pictures) {
      std::string name = p.name;
      // Flattens a pack path into one file name, so no subfolders are needed: Texture\tree07.tga
      // becomes Texture_tree07.tga.png.
      for (char& c : name)
        if (c == '\\' || c == '/') c = '_';
      ok &= WriteWholeFile(options.reviewDir + "/" + name + ".png", EncodePng(p.image, true));
    }
  if (!ok) std::fprintf(stderr, "worldgen: some files could not be written\n");
  return ok;
}

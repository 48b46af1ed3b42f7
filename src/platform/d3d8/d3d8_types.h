/*
 * Supplies the vocabulary that the device interfaces take and return: numbered states and flags,
 * plain records, and small compile-time functions. The functions fall into packers, which fold
 * fields into one DWORD (colours, FourCC codes, shader versions, vertex declaration tokens), and
 * measurers, which turn a vertex format or pixel format back into byte sizes. Nothing here holds
 * state or allocates, so each result depends on its arguments alone. The measurers answer 0 for
 * input they do not know, and a caller has to test for that before dividing by a size or stepping
 * with it. The enumerations are fixed to DWORD, so their values keep one width in records and
 * shift as unsigned numbers in the packers.
 */
#pragma once
// Value types of the device layer: formats, state names, enumerations, records and result codes.
// Numbers follow the documented Direct3D 8 numbering so stored values and traces read the same.

#include <cstdint>

#include "platform/os/win_types.h"

using D3DCOLOR = DWORD;

// Each channel is cut to its low 8 bits before shifting, so an oversized value wraps instead of
// spilling into its neighbour: 256 becomes 0, not 255. D3DCOLOR_ARGB(0x80, 0xFF, 0, 0) gives
// 0x80FF0000.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }

// The first character lands in the lowest byte, so a little-endian store puts the four letters in
// memory in reading order. 'D','X','T','1' gives 0x31545844. Going through BYTE first keeps a
// negative char from sign-extending over the higher bytes.
constexpr DWORD MAKEFOURCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) |
         (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

constexpr UINT D3D_SDK_VERSION = 220;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---- result codes ----------------------------------------------------------------------------
constexpr HRESULT MakeD3DError(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr HRESULT D3D_OK = S_OK;
// The codes are decimal and are ORed into the low 16 bits, so each must stay below 65536. The top
// bit of 0x88760000 makes the HRESULT negative, which is what failure tests look for.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DError(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3DError(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3DError(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3DError(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3DError(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3DError(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3DError(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeD3DError(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DError(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3DError(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3DError(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3DError(2087);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3DError(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3DError(2151);
// Lost and not-reset are two steps of one recovery: while the device is lost the caller can only
// wait, and once it reports not-reset the caller can call Reset.
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);       // 0x88760868
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);   // 0x88760869
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);     // 0x8876086A
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);  // 0x8876017C
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DError(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);  // 0x8876086C
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DError(2157);
// 2152 is 0x868, so the OR gives 0x88760868. The casts to DWORD are needed because HRESULT is
// signed and would otherwise be compared as a negative number.
static_assert(static_cast<DWORD>(D3DERR_DEVICELOST) == 0x88760868u);
static_assert(static_cast<DWORD>(D3DERR_DEVICENOTRESET) == 0x88760869u);
static_assert(static_cast<DWORD>(D3DERR_OUTOFVIDEOMEMORY) == 0x8876017Cu);

// ---- formats ---------------------------------------------------------------------------------
enum D3DFORMAT : DWORD {
  // Channel names run from the highest bits to the lowest, so an A8R8G8B8 pixel has the layout of
  // a D3DCOLOR and lies in little-endian memory as B, G, R, A. An X marks bits that carry no
  // channel.
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A8P8 = 40,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_VERTEXDATA = 100,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  // FourCC values lie far above the small numbers used before them, so a table indexed directly by
  // format cannot cover them. DXT2 and DXT4 share the block layouts of DXT3 and DXT5 but hold
  // colours already multiplied by alpha.
  D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = MAKEFOURCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = MAKEFOURCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5'),
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// From 2 up, the value is the sample count itself and can be used as a number. There is no name
// for 1; a single sample is D3DMULTISAMPLE_NONE.
enum D3DMULTISAMPLE_TYPE : DWORD {
  D3DMULTISAMPLE_NONE = 0,
  D3DMULTISAMPLE_2_SAMPLES = 2,
  D3DMULTISAMPLE_3_SAMPLES = 3,
  D3DMULTISAMPLE_4_SAMPLES = 4,
  D3DMULTISAMPLE_5_SAMPLES = 5,
  D3DMULTISAMPLE_6_SAMPLES = 6,
  D3DMULTISAMPLE_7_SAMPLES = 7,
  D3DMULTISAMPLE_8_SAMPLES = 8,
  D3DMULTISAMPLE_9_SAMPLES = 9,
  D3DMULTISAMPLE_10_SAMPLES = 10,
  D3DMULTISAMPLE_11_SAMPLES = 11,
  D3DMULTISAMPLE_12_SAMPLES = 12,
  D3DMULTISAMPLE_13_SAMPLES = 13,
  D3DMULTISAMPLE_14_SAMPLES = 14,
  D3DMULTISAMPLE_15_SAMPLES = 15,
  D3DMULTISAMPLE_16_SAMPLES = 16,
};

enum D3DSWAPEFFECT : DWORD {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
  D3DSWAPEFFECT_COPY_VSYNC = 4,
};

// In Direct3D the pool decides what survives a Reset: DEFAULT resources have to be released first
// and made again afterwards, while MANAGED and SYSTEMMEM ones live on.
enum D3DPOOL : DWORD {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : DWORD {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

// Usage flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr DWORD D3DUSAGE_DONOTCLIP = 0x20;
constexpr DWORD D3DUSAGE_POINTS = 0x40;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
// CheckDeviceFormat only: the texture is drawn at about one texel per pixel or magnified, so
// each texel is filtered for few pixels. A device that refuses a format for what filtering it
// costs (a software rasteriser decodes a compressed block per filtered texel) may take it here.
constexpr DWORD D3DUSAGE_QUERY_MAGNIFIED = 0x100000;

// Lock flags.
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// NOOVERWRITE is a promise by the caller not to touch data that earlier draws may still read;
// DISCARD gives up the old contents so that the lock need not wait. A streaming buffer usually
// appends with the first and wraps around with the second.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// CreateDevice behaviour flags.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
// Direct3D expects exactly one of the three vertex processing flags in a CreateDevice call; the
// other behaviour flags are ORed onto it.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// SetGammaRamp flags.
constexpr DWORD D3DSGR_NO_CALIBRATION = 0;
constexpr DWORD D3DSGR_CALIBRATE = 1;

// GetAdapterIdentifier flags.
constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 0x2;

// Present flags and intervals.
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr UINT D3DPRESENT_RATE_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
// The top bit sets this apart from the intervals that count vertical refreshes, so it must not be
// treated as a very large count.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Device capability bits.
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr DWORD D3DDEVCAPS_TLVERTEXVIDEOMEMORY = 0x80;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x100000;

// The high word tags the shader kind, so versions compare correctly by size only within one kind:
// D3DVS_VERSION(1, 1) is 0xFFFE0101, and every pixel shader version is larger than that. The minor
// number is not masked and must stay below 256 or it changes the major one.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}

// ---- pipeline states -------------------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : DWORD {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  // The texture matrices are consecutive, so the one for stage n is D3DTS_TEXTURE0 + n, from 16
  // for stage 0 to 23 for stage 7.
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE1 = 17,
  D3DTS_TEXTURE2 = 18,
  D3DTS_TEXTURE3 = 19,
  D3DTS_TEXTURE4 = 20,
  D3DTS_TEXTURE5 = 21,
  D3DTS_TEXTURE6 = 22,
  D3DTS_TEXTURE7 = 23,
  // This lies just past an 8-bit index: a table indexed directly by transform state needs 257
  // entries, not 256.
  D3DTS_WORLD = 256,
};

enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_LINEPATTERN = 10,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_ZVISIBLE = 30,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  // States that are floats in Direct3D, such as fog start, end and density or the point sizes,
  // still travel through the DWORD argument of SetRenderState as their bit pattern. Pass 1.0f as
  // 0x3F800000; a plain conversion to 1 would be read as a tiny fraction.
  D3DRS_FOGSTART = 36,
  D3DRS_FOGEND = 37,
  D3DRS_FOGDENSITY = 38,
  D3DRS_EDGEANTIALIAS = 40,
  D3DRS_ZBIAS = 47,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_WRAP0 = 128,
  D3DRS_WRAP1 = 129,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_SOFTWAREVERTEXPROCESSING = 153,
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
  D3DRS_POINTSCALE_A = 158,
  D3DRS_POINTSCALE_B = 159,
  D3DRS_POINTSCALE_C = 160,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_POINTSIZE_MAX = 166,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_TWEENFACTOR = 170,
  D3DRS_BLENDOP = 171,
};
// Render-state numbers run below this bound; state tables are indexed by them.
constexpr DWORD kRenderStateCount = 256;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_BORDERCOLOR = 15,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  // Like the float render states, the level-of-detail bias and the bump matrix entries are passed
  // as the bits of a float, not as a converted integer.
  D3DTSS_MIPMAPLODBIAS = 19,
  D3DTSS_MAXMIPLEVEL = 20,
  D3DTSS_MAXANISOTROPY = 21,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_ADDRESSW = 25,
  // The zero-numbered arguments are the third inputs, read by the three-argument operations
  // D3DTOP_MULTIPLYADD and D3DTOP_LERP.
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
};
// The highest stage state above is 28, so 32 leaves room for each of them as a direct index; a
// two-dimensional table takes 8 stages by 32 states.
constexpr DWORD kTextureStageStateCount = 32;
constexpr DWORD kMaxTextureStages = 8;

enum D3DTEXTUREOP : DWORD {
  // Disabling the colour operation of a stage also ends the chain, so the stages after it have no
  // effect even if they are set up.
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  // Computes arg1 + arg2 - 0.5, which lets a texture both darken and brighten: 0.75 with 0.5 stays
  // 0.75, and 0.75 with 0.25 falls to 0.5.
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
  D3DTOP_BLENDTEXTUREALPHAPM = 15,
  D3DTOP_BLENDCURRENTALPHA = 16,
  D3DTOP_PREMODULATE = 17,
  D3DTOP_DOTPRODUCT3 = 24,
  D3DTOP_MULTIPLYADD = 25,
  // Computes arg0 * arg1 + (1 - arg0) * arg2, so argument 0 is the weight: at 1 the result is
  // arg1, at 0 it is arg2.
  D3DTOP_LERP = 26,
};

// Texture arguments.
constexpr DWORD D3DTA_SELECTMASK = 0x0F;
constexpr DWORD D3DTA_DIFFUSE = 0x00;
constexpr DWORD D3DTA_CURRENT = 0x01;
constexpr DWORD D3DTA_TEXTURE = 0x02;
constexpr DWORD D3DTA_TFACTOR = 0x03;
constexpr DWORD D3DTA_SPECULAR = 0x04;
constexpr DWORD D3DTA_TEMP = 0x05;
// The modifiers sit above D3DTA_SELECTMASK and are ORed onto a source. D3DTA_TEXTURE |
// D3DTA_COMPLEMENT is 0x12, and masking it with 0x0F gives back 2, the texture. Comparing an
// unmasked argument with a source would miss the modified forms.
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

enum D3DTEXTUREADDRESS : DWORD {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};

enum D3DTEXTUREFILTERTYPE : DWORD {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

enum D3DTEXTURETRANSFORMFLAGS : DWORD {
  D3DTTFF_DISABLE = 0,
  D3DTTFF_COUNT1 = 1,
  D3DTTFF_COUNT2 = 2,
  D3DTTFF_COUNT3 = 3,
  D3DTTFF_COUNT4 = 4,
  // A flag to OR onto a count, not a further count: COUNT3 with PROJECTED is 259. Strip it before
  // using the rest as a number of coordinates.
  D3DTTFF_PROJECTED = 256,
};

// TEXCOORDINDEX may carry a generation mode in its high bits; the Parts use plain indices.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000;

enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  // The two BOTH values are meant for the source factor and settle the destination factor as well:
  // BOTHSRCALPHA stands for source alpha with inverse source alpha, whatever D3DRS_DESTBLEND says.
  D3DBLEND_BOTHSRCALPHA = 12,
  D3DBLEND_BOTHINVSRCALPHA = 13,
};

enum D3DBLENDOP : DWORD {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};

// Value minus one is a three-bit set: bit 0 passes on less, bit 1 on equal, bit 2 on greater.
// LESSEQUAL is 4, so 3, which is less plus equal. Zero is not a valid function, so a zero-filled
// state table needs real defaults.
enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// The name says which winding is thrown away, not which is kept: D3DCULL_CCW drops triangles that
// appear counter-clockwise on screen.
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DMATERIALCOLORSOURCE : DWORD {
  D3DMCS_MATERIAL = 0,
  D3DMCS_COLOR1 = 1,
  D3DMCS_COLOR2 = 2,
};

// Draw calls count primitives, not vertices. For n triangles a list reads 3n vertices, a strip or
// fan n + 2; n lines take 2n as a list and n + 1 as a strip. Four triangles thus need 12 vertices
// as a list but 6 as a strip.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DLIGHTTYPE : DWORD {
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
};

// ---- flexible vertex format bits -------------------------------------------------------------
constexpr DWORD D3DFVF_RESERVED0 = 0x001;
// Position is a field to be masked and compared, not a set of independent flags.
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The texture count is a number in bits 8 to 11, so the TEX values must not be combined:
// D3DFVF_TEX1 | D3DFVF_TEX2 is 0x300, which means three sets.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;

// Vertex-shader handles from CreateVertexShader have bit 0 set; flexible vertex formats never
// do (it is D3DFVF_RESERVED0), so SetVertexShader tells the two apart by that bit.
constexpr bool IsVertexShaderHandle(DWORD handleOrFvf) { return (handleOrFvf & 1u) != 0; }

// Byte size of one vertex of a flexible vertex format (position, normal, size, colours, and
// two floats per texture coordinate set); 0 for a format this layer does not know.
constexpr UINT FvfVertexSize(DWORD fvf) {
  UINT size = 0;
  // The mask leaves out bit 0, so a shader handle is not rejected here: 0x103 would measure as 20
  // bytes, just like 0x102. Sort handles out with IsVertexShaderHandle first.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    // Other position kinds, including none at all, end here before any later field is added, so a
    // partial size is never returned.
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  // Every set is counted as two floats. For 0x252 the sum is 12 for position, 12 for the normal, 4
  // for diffuse and 2 * 8 for two sets: 44.
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}
static_assert(FvfVertexSize(0x102) == 20 && FvfVertexSize(0x144) == 28);
static_assert(FvfVertexSize(0x152) == 36 && FvfVertexSize(0x252) == 44);

// ---- vertex shader declaration tokens --------------------------------------------------------
// Each token's bits 29-31 give its kind; a declaration ends with D3DVSD_END().
enum D3DVSD_TOKENTYPE : DWORD {
  D3DVSD_TOKEN_NOP = 0,
  D3DVSD_TOKEN_STREAM = 1,
  D3DVSD_TOKEN_STREAMDATA = 2,
  D3DVSD_TOKEN_TESSELLATOR = 3,
  D3DVSD_TOKEN_CONSTMEM = 4,
  D3DVSD_TOKEN_EXT = 5,
  D3DVSD_TOKEN_END = 7,
};
// Read the kind before any other field, because the lower bits are reused. Bits 16 to 19 hold a
// data type or a skip count, and bit 28 is the load-type bit in a stream data token but the top
// bit of the count in a constant token.
constexpr DWORD D3DVSD_TOKENTYPESHIFT = 29;
constexpr DWORD D3DVSD_TOKENTYPEMASK = 7u << D3DVSD_TOKENTYPESHIFT;
constexpr DWORD D3DVSD_STREAMNUMBERMASK = 0xF;
constexpr DWORD D3DVSD_VERTEXREGMASK = 0x1F;
constexpr DWORD D3DVSD_DATATYPESHIFT = 16;
constexpr DWORD D3DVSD_DATATYPEMASK = 0xFu << D3DVSD_DATATYPESHIFT;
constexpr DWORD D3DVSD_DATALOADTYPESHIFT = 28;
constexpr DWORD D3DVSD_SKIPCOUNTSHIFT = 16;
constexpr DWORD D3DVSD_SKIPCOUNTMASK = 0xFu << D3DVSD_SKIPCOUNTSHIFT;
constexpr DWORD D3DVSD_CONSTCOUNTSHIFT = 25;
constexpr DWORD D3DVSD_CONSTCOUNTMASK = 0xFu << D3DVSD_CONSTCOUNTSHIFT;
constexpr DWORD D3DVSD_CONSTADDRESSMASK = 0x7F;

constexpr DWORD D3DVSDT_FLOAT1 = 0;
constexpr DWORD D3DVSDT_FLOAT2 = 1;
constexpr DWORD D3DVSDT_FLOAT3 = 2;
constexpr DWORD D3DVSDT_FLOAT4 = 3;
constexpr DWORD D3DVSDT_D3DCOLOR = 4;
constexpr DWORD D3DVSDT_UBYTE4 = 5;
constexpr DWORD D3DVSDT_SHORT2 = 6;
constexpr DWORD D3DVSDT_SHORT4 = 7;

// The packers do not mask their arguments, so each must fit its field: here 0 to 15.
// D3DVSD_STREAM(0) is 0x20000000.
constexpr DWORD D3DVSD_STREAM(DWORD stream) {
  return (D3DVSD_TOKEN_STREAM << D3DVSD_TOKENTYPESHIFT) | stream;
}
// The register must be below 32 and the type one of the D3DVSDT_ values. Register 3 as FLOAT3
// gives 0x40020003.
constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) {
  return (D3DVSD_TOKEN_STREAMDATA << D3DVSD_TOKENTYPESHIFT) | (type << D3DVSD_DATATYPESHIFT) | reg;
}
// Same kind as D3DVSD_REG, told apart by bit 28. The count is in units of four bytes and at most
// 15: D3DVSD_SKIP(2) is 0x50020000 and passes over 8 bytes.
constexpr DWORD D3DVSD_SKIP(DWORD dwords) {
  return (D3DVSD_TOKEN_STREAMDATA << D3DVSD_TOKENTYPESHIFT) | (1u << D3DVSD_DATALOADTYPESHIFT) |
         (dwords << D3DVSD_SKIPCOUNTSHIFT);
}
// The count is at most 15 and the address at most 127; one constant at address 4 gives 0x82000004.
constexpr DWORD D3DVSD_CONST(DWORD address, DWORD count) {
  return (D3DVSD_TOKEN_CONSTMEM << D3DVSD_TOKENTYPESHIFT) | (count << D3DVSD_CONSTCOUNTSHIFT) |
         address;
}
constexpr DWORD D3DVSD_NOP() { return 0; }
constexpr DWORD D3DVSD_END() { return 0xFFFFFFFFu; }

// Bytes one declared element of `type` takes in the stream (0 for an unknown type).
constexpr UINT VertexDeclTypeSize(DWORD type) {
  // Adding these sizes in declaration order gives each element's offset. FLOAT3, FLOAT3, D3DCOLOR,
  // FLOAT2 start at 0, 12, 24 and 28 and end at 36, the size FvfVertexSize gives for 0x152. A 0
  // must stop such a walk, or the next element would land on the same offset.
  switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_D3DCOLOR: return 4;
    case D3DVSDT_UBYTE4: return 4;
    case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_SHORT4: return 8;
    default: return 0;
  }
}

// ---- records ---------------------------------------------------------------------------------
struct D3DVECTOR {
  float x, y, z;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

// 16 floats, row-major, points as row vectors (p' = p * M); same layout as the math Mat4.
struct D3DMATRIX {
  // Both views name the same storage, with the member digits counted from 1: _41 is m[3][0]. With
  // row vectors the translation sits in _41, _42 and _43.
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};
// Proves there is no padding, so a matrix can be copied as one block of 16 floats.
static_assert(sizeof(D3DMATRIX) == 64);

// Holds two corners, with x2 and y2 just outside the area, whereas a viewport holds a corner and a
// size. X 10 with Width 100 corresponds to x1 10 and x2 110.
struct D3DRECT {
  LONG x1, y1, x2, y2;
};

struct D3DVIEWPORT8 {
  DWORD X, Y, Width, Height;
  float MinZ, MaxZ;
};

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

// The colours are ordered diffuse, specular, ambient, unlike D3DMATERIAL8, which matters to
// positional initialisers. A zero-filled light has no valid Type. Brightness at distance d is
// scaled by 1 / (Attenuation0 + Attenuation1 * d + Attenuation2 * d * d), so the three must not
// all be 0; with 1, 0.5 and 0 it is one half at distance 2.
struct D3DLIGHT8 {
  D3DLIGHTTYPE Type;
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range;
  float Falloff;
  float Attenuation0;
  float Attenuation1;
  float Attenuation2;
  float Theta;
  float Phi;
};

// Entries use the full 16-bit range, so the neutral ramp is entry i = i * 257, which takes 255 to
// 65535.
struct D3DGAMMARAMP {
  WORD red[256];
  WORD green[256];
  WORD blue[256];
};

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// Zero-filling gives usable defaults for the format, multisampling, flags and refresh fields, but
// it also means full screen and leaves SwapEffect at 0, which names no effect, so that field must
// be set. CreateDevice and Reset take the record through a non-const pointer, so do not assume it
// comes back unchanged.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

constexpr int MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER8 {
  char Driver[MAX_DEVICE_IDENTIFIER_STRING];
  char Description[MAX_DEVICE_IDENTIFIER_STRING];
  std::uint64_t DriverVersion;
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  BYTE DeviceIdentifier[16];
  DWORD WHQLLevel;
};

struct D3DCAPS8 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD CursorCaps;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD ShadeCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD CubeTextureFilterCaps;
  DWORD VolumeTextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD VolumeTextureAddressCaps;
  DWORD LineCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxVolumeExtent;
  DWORD MaxTextureRepeat;
  DWORD MaxTextureAspectRatio;
  DWORD MaxAnisotropy;
  float MaxVertexW;
  float GuardBandLeft;
  float GuardBandTop;
  float GuardBandRight;
  float GuardBandBottom;
  float ExtentsAdjust;
  DWORD StencilCaps;
  DWORD FVFCaps;
  DWORD TextureOpCaps;
  DWORD MaxTextureBlendStages;
  DWORD MaxSimultaneousTextures;
  DWORD VertexProcessingCaps;
  DWORD MaxActiveLights;
  DWORD MaxUserClipPlanes;
  DWORD MaxVertexBlendMatrices;
  DWORD MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  DWORD MaxPrimitiveCount;
  DWORD MaxVertexIndex;
  DWORD MaxStreams;
  DWORD MaxStreamStride;
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
  float MaxPixelShaderValue;
};

// Pitch is the byte distance from one row to the next, or from one row of blocks to the next in
// compressed formats. Step by it rather than by a computed width, since rows may be padded.
struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  UINT Width;
  UINT Height;
};

struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  DWORD FVF;
};

// Format tells the index width: with D3DFMT_INDEX16 a Size of 600 bytes holds 300 indices, with
// D3DFMT_INDEX32 it holds 150.
struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
};

// ---- format helpers --------------------------------------------------------------------------
constexpr bool IsCompressedFormat(D3DFORMAT f) {
  // A block format added to the enumeration must be added here too, or FormatRowPitch and
  // FormatLevelSize would measure it pixel by pixel.
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
         f == D3DFMT_DXT5;
}
constexpr bool IsDepthFormat(D3DFORMAT f) {
  return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D24X8 || f == D3DFMT_D32 ||
         f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4;
}
// Bits per pixel of an uncompressed colour or depth format (DXT1 4, the other DXTs 8); 0 unknown.
constexpr UINT FormatBitsPerPixel(D3DFORMAT f) {
  // The index formats are included, so this also yields index widths. D3DFMT_UNKNOWN and
  // D3DFMT_VERTEXDATA fall through to 0.
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32: return 32;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_INDEX16: return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
    case D3DFMT_P8: return 8;
    // An average: a DXT1 block spends 8 bytes on 16 pixels, the other DXT formats 16 bytes.
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 8;
    default: return 0;
  }
}
// Row pitch in bytes of one mip level `width` pixels wide (compressed formats: one row of 4x4
// blocks).
constexpr UINT FormatRowPitch(D3DFORMAT f, UINT width) {
  // Rounds up to whole blocks, since a partly covered block is stored in full. Width 5 takes 2
  // blocks, 16 bytes in DXT1 and 32 in the others; the mip levels of width 2 and 1 still take one
  // block.
  if (IsCompressedFormat(f)) return ((width + 3) / 4) * (f == D3DFMT_DXT1 ? 8u : 16u);
  // The division is exact because the remaining known formats use whole bytes; DXT1 at 4 bits
  // would give 0 here, so compressed formats must leave earlier. Rows are packed without padding:
  // three R8G8B8 pixels make 9 bytes.
  return width * (FormatBitsPerPixel(f) / 8);
}
// Bytes of one whole mip level.
constexpr UINT FormatLevelSize(D3DFORMAT f, UINT width, UINT height) {
  // The height is counted in block rows as well: a 5 by 5 DXT5 level is 32 bytes times 2 rows, 64
  // in all.
  if (IsCompressedFormat(f)) return FormatRowPitch(f, width) * ((height + 3) / 4);
  return FormatRowPitch(f, width) * height;
}

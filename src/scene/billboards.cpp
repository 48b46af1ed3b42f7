// The billboard tables exist; loading and the pass do nothing until the billboard element is built.
#include "scene/billboards.h"

BillboardTable g_billboards{};
SceneVertex g_billboardQuad[6];
DWORD g_billboardShader = 0;
TreeSlot g_treeSlots[kTreeSlotCount];
int32_t g_billboardFillCounter = 0;
const DWORD kBillboardDeclaration[7] = {0x20000000, 0x40020000, 0x40020003, 0x40040005,
                                        0x40010007, 0x40010008, 0xFFFFFFFF};

void LoadBillboards(IDirect3DDevice8*, const char*, const uint8_t*, uint32_t) {}
void FillBillboardQuad() {}
void DrawBillboards(IDirect3DDevice8*) {}

/*
 * Builds the application object and gives its virtual operations defaults that a scene overrides.
 * Construction publishes the object through TheSaverApp, and destruction withdraws it. With
 * nothing overridden, the loading steps do nothing, and each frame sets a fixed view, clears the
 * target, draws the overlay and presents.
 */
#include "shell/saver_app.h"

#include <cstring>

#include "gfx/loading_screen.h"
#include "math/view_matrix.h"
#include "shell/command_line.h"

namespace {
CSaverApp* g_saverApp = nullptr;
}

CSaverApp* TheSaverApp() { return g_saverApp; }

CSaverApp::CSaverApp() {
  settings = kDefaultSettings;
  logEnabled = false;
  // The list keeps a pointer into this object, which stays valid because the object cannot be
  // copied.
  deviceList.log = &log;
  SetOverlayDefaults(overlay);
  g_saverApp = this;
}

CSaverApp::~CSaverApp() {
  // If a newer object has registered since, its registration must survive this one's end.
  if (g_saverApp == this) g_saverApp = nullptr;
}

void CSaverApp::SetDefaults() {}
void CSaverApp::ReadExtraSettings() {}
bool CSaverApp::WriteExtraSettings() { return true; }
void CSaverApp::ResetExtraSettings() {}
void CSaverApp::InitExtraControls(HWND) {}
int CSaverApp::OnExtraCommand(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CSaverApp::DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void CSaverApp::ReleaseDefaultPoolObjects() {}
void CSaverApp::InitSound() {}
void CSaverApp::FreeSound() {}
HRESULT CSaverApp::QueryShaderCaps() { return S_OK; }

// FrameStep calls this again after a device Reset, which returns render states to their defaults.
int CSaverApp::SetDeviceStates(IDirect3DDevice8* d) {
  if (!d) return E_FAIL;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  return 0;
}

int CSaverApp::ShowLoadingScreen(IDirect3DDevice8* d) { return DrawLoadingScreen(*this, d); }
int CSaverApp::LoadScene(IDirect3DDevice8*) { return 0; }
int CSaverApp::FinishLoading(IDirect3DDevice8*) { return 0; }

int CSaverApp::UpdateFrame(IDirect3DDevice8* d, float) {
  if (!d) return E_FAIL;
  Mat4 view;
  ViewMatrixLookAt(view, Vec3{0.0f, 0.0f, -1.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
  D3DMATRIX matrix;
  static_assert(sizeof(matrix) == sizeof(view));
  std::memcpy(&matrix, &view, sizeof(matrix));
  d->SetTransform(D3DTS_VIEW, &matrix);
  return 0;
}

int CSaverApp::RenderFrame(IDirect3DDevice8* d) {
  if (!d) return E_FAIL;
  // Opaque blue in ARGB order; depth 1.0 is the farthest value, so anything nearer passes the
  // depth test.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
  d->BeginScene();
  DrawOverlay(*this, d);
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

int CSaverApp::FreeScene() { return 0; }

RunMode CSaverApp::ParseCommandLine(const char* commandLine) {
  // The :: is needed because the member's name hides the free function.
  return ::ParseCommandLine(commandLine, &windows.hostWindow);
}

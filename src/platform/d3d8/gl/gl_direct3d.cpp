/*
 * Answers a Direct3D 8 program's questions about displays, formats and multisampling, then makes
 * the device that renders through OpenGL. CreateGlDirect3D starts SDL video, reads the driver's
 * limits from a probe context and passes them to the object, which tests later requests against
 * them. The check methods and CreateDevice share the same format predicates, so both apply one set
 * of rules. Display data is not kept: SDL is asked again on every query, so a mode index holds
 * only while the displays stay as they are.
 */
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/device_core_caps.h"
#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/os/diagnostics.h"
#include "platform/os/sdl/sdl_window_map.h"
#include "platform/os/sdl/x_error_trap.h"

namespace {

// Video that is already running is left as it is, so the headless choice matters only when this
// call is the one that starts it.
bool EnsureSdlVideo(bool headless) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  const bool noDisplay =
      std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
  // The hint must come before SDL_InitSubSystem, which picks the driver. With neither display
  // variable set, the offscreen driver is requested even if headless is false.
  if (headless || noDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A context the X server refused (no usable GL driver at all) is reported as an X error after
// SDL has handed back what looks like a context; Xlib's default handler would end the process
// there. Trapped, the refusal is a plain failure the saver can report.
SDL_GLContext CreateContextOrNull(SDL_Window* window, XErrorTrap& trap) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context != nullptr && trap.Failed()) {
    // SDL_GL_CreateContext makes the new context current, so it is released from the thread before
    // it is deleted.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  return context;
}

// SDL's GL attributes are global state read at creation time, so this is called before both the
// probe's context and the device's; the probe then measures the same kind of context the device
// will get.
void RequestCoreContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window needs no depth buffer: scenes are drawn in the device's own framebuffers and the
  // window receives only the finished frame.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

// Caps come from a short-lived context on a hidden window: the Direct3D object answers checks
// before any device exists.
bool ProbeCaps(GlCaps& caps) {
  RequestCoreContext();
  // The first GL window loads the driver, which already makes a context of its own.
  XErrorTrap trap(nullptr);
  SDL_Window* window =
      SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return false;
  // The X display is known only once a window exists, so the trap starts without one and is given
  // it here. An error it has already seen skips context creation.
  trap.Watch(XDisplayOfSdlWindow(window));
  SDL_GLContext context = trap.Failed() ? nullptr : CreateContextOrNull(window, trap);
  if (context == nullptr) {
    SDL_DestroyWindow(window);
    return false;
  }
  // epoxy encodes the version as ten times major plus minor: 3.3 gives 33 and passes, 3.2 gives 32
  // and fails. It needs a current context, so the answer is taken now and returned after the
  // cleanup.
  const bool core33 = epoxy_gl_version() >= 33;
  GLC(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize));
  GLC(glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples));
  caps.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  // Anisotropic filtering became core in OpenGL 4.6; older contexts must name one of the
  // extensions. With neither, caps.maxAnisotropy keeps the value it came in with.
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    GLfloat most = 1;
    GLC(glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most));
    caps.maxAnisotropy = std::max(1.0f, most);
  }
  // glGetString can return null, which strstr must not be given. The string belongs to the
  // context, so it is matched before the context is deleted.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  caps.softwareRenderer = renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr ||
                                                  std::strstr(renderer, "softpipe") != nullptr ||
                                                  std::strstr(renderer, "swrast") != nullptr);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return core33;
}

// Depths other than 15 and 16 fall through to the 32-bit format, including the 24 that SDL reports
// for XRGB modes.
D3DFORMAT FormatOfBits(int bits) {
  if (bits == 16) return D3DFMT_R5G6B5;
  if (bits == 15) return D3DFMT_X1R5G5B5;
  return D3DFMT_X8R8G8B8;
}

bool IsDisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

// Back buffers may also carry alpha, which a display mode may not: A8R8G8B8 passes here and fails
// IsDisplayFormat.
bool IsBackBufferFormat(D3DFORMAT f) {
  return IsDisplayFormat(f) || f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5;
}

bool IsSupportedDepth(D3DFORMAT f) {
  return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D32 || f == D3DFMT_D24S8;
}

}  // namespace

// Returns null when video cannot start, no context can be made, or the context is older than 3.3;
// limits from a failed probe are discarded.
IDirect3D8* CreateGlDirect3D(const GlBackendOptions& options) {
  if (!EnsureSdlVideo(options.headless)) return nullptr;
  GlCaps caps;
  if (!ProbeCaps(caps)) return nullptr;
  return new GlDirect3D(options, caps);
}

GlDirect3D::GlDirect3D(const GlBackendOptions& options, const GlCaps& caps)
    : options_(options), caps_(caps) {}

// SDL's negative error result becomes zero, and the index tests against this count then refuse
// even adapter 0.
UINT GlDirect3D::GetAdapterCount() {
  const int n = SDL_GetNumVideoDisplays();
  return n > 0 ? static_cast<UINT>(n) : 0;
}

HRESULT GlDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (id == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  *id = D3DADAPTER_IDENTIFIER8{};
  std::snprintf(id->Driver, sizeof id->Driver, "%s", "opengl");
  const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
  std::snprintf(id->Description, sizeof id->Description, "OpenGL display %u%s%s", adapter,
                name ? ": " : "", name ? name : "");
  return D3D_OK;
}

// Each SDL mode, offered as a 32-bit and a 16-bit back buffer: frames render offscreen, so both
// depths work on every display.
std::vector<D3DDISPLAYMODE> GlDirect3D::Modes(UINT adapter) const {
  // The adapter is not checked here; the callers compare it with GetAdapterCount first.
  std::vector<D3DDISPLAYMODE> modes;
  const int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
  std::vector<SDL_DisplayMode> sizes;
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &m) == 0 && m.w > 0 && m.h > 0) {
      sizes.push_back(m);
    }
  }
  // Drivers without a mode list (SDL's offscreen driver) still have a desktop size.
  SDL_DisplayMode desktop{};
  if (sizes.empty() && SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) == 0 &&
      desktop.w > 0 && desktop.h > 0) {
    sizes.push_back(desktop);
  }
  // Format is the outer loop, so all 32-bit modes come before the 16-bit ones: with three distinct
  // sizes, indices 0 to 2 are X8R8G8B8 and 3 to 5 are R5G6B5.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (const SDL_DisplayMode& m : sizes) {
      D3DDISPLAYMODE mode{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                          static_cast<UINT>(m.refresh_rate), format};
      // Refresh rate is left out of the comparison, so the first mode listed for a size wins.
      // 1920x1080 at 144 Hz followed by 60 Hz gives one entry per format, both at 144.
      bool known = false;
      for (const D3DDISPLAYMODE& k : modes) {
        known = known || (k.Width == mode.Width && k.Height == mode.Height && k.Format == format);
      }
      if (!known) modes.push_back(mode);
    }
  }
  return modes;
}

UINT GlDirect3D::GetAdapterModeCount(UINT adapter) {
  if (adapter >= GetAdapterCount()) return 0;
  return static_cast<UINT>(Modes(adapter).size());
}

HRESULT GlDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // The list is rebuilt on each call in the same order as for GetAdapterModeCount, which is what
  // makes the caller's index meaningful.
  const std::vector<D3DDISPLAYMODE> modes = Modes(adapter);
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
}

HRESULT GlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  SDL_DisplayMode m{};
  // The desktop mode is reported, not the current one, so the answer stays the same while a full
  // screen window has changed the resolution.
  if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0) return D3DERR_NOTAVAILABLE;
  *displayMode = D3DDISPLAYMODE{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                                static_cast<UINT>(m.refresh_rate),
                                FormatOfBits(static_cast<int>(SDL_BITSPERPIXEL(m.format)))};
  return D3D_OK;
}

// The two formats are tested separately and need not match: an R5G6B5 display with an A8R8G8B8
// back buffer is accepted. The windowed flag plays no part.
HRESULT GlDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL) {
  if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  return IsDisplayFormat(displayFormat) && IsBackBufferFormat(backBufferFormat)
             ? D3D_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) {
  if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Usage is decided before resource type, and depth before render target: with both flags set,
  // only the depth rule applies.
  if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
    return IsSupportedDepth(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
    return IsBackBufferFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) {
    GlFormat f;
    if (!GlFormatOf(checkFormat, f)) return D3DERR_NOTAVAILABLE;
    if (f.compressed && !caps_.s3tc) return D3DERR_NOTAVAILABLE;
    // A software rasteriser decodes a block for every texel it filters: the terrain, minified
    // at grazing angles, cost three times as much compressed as in 32-bit texels. Offered no
    // block format, the texture store keeps its images uncompressed there (more memory for
    // less CPU); a compressed texture asked for anyway is still made. Drawn magnified (the sky's
    // faces), a decoded block serves many pixels: there the memory saved is worth more.
    if (f.compressed && caps_.softwareRenderer && (usage & D3DUSAGE_QUERY_MAGNIFIED) == 0) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }
  return D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                               BOOL, D3DMULTISAMPLE_TYPE multiSample) {
  if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!IsBackBufferFormat(format) && !IsSupportedDepth(format)) return D3DERR_NOTAVAILABLE;
  if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
  // The enum's value is the sample count, so it compares directly with GL's limit. With a limit of
  // 8, 4 passes and 16 is unavailable, while 17 is an invalid call.
  if (multiSample < 2 || multiSample > 16) return D3DERR_INVALIDCALL;
  return static_cast<GLint>(multiSample) <= caps_.maxSamples ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Colour and depth sizes are not tied together; D16 with a 32-bit target passes.
HRESULT GlDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
  if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  return IsDisplayFormat(adapterFormat) && IsBackBufferFormat(renderTargetFormat) &&
                 IsSupportedDepth(depthFormat)
             ? D3D_OK
             : D3DERR_NOTAVAILABLE;
}

// The program's one caps table, for the limits this context reported.
D3DCAPS8 GlDirect3D::DeviceCaps() const {
  return DeviceCapsTable(DeviceLimits{static_cast<DWORD>(caps_.maxTextureSize),
                                      static_cast<DWORD>(caps_.maxAnisotropy)});
}

HRESULT GlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (caps == nullptr || adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) {
    return D3DERR_INVALIDCALL;
  }
  *caps = DeviceCaps();
  // The shared table knows nothing of adapters, so the ordinal is filled in per call.
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

HRESULT GlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                                 D3DPRESENT_PARAMETERS* p, IDirect3DDevice8** device) {
  // The output is cleared before any other check, so later failures leave it null.
  // CheckPresentParameters runs first in the condition below, ahead of the reads through p.
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // Beyond the shared rules: a format GL renders to, and sides its framebuffers can hold.
  if (FAILED(CheckPresentParameters(p)) || adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL ||
      !IsBackBufferFormat(p->BackBufferFormat) ||
      (p->EnableAutoDepthStencil && !IsSupportedDepth(p->AutoDepthStencilFormat)) ||
      static_cast<GLint>(p->BackBufferWidth) > caps_.maxTextureSize ||
      static_cast<GLint>(p->BackBufferHeight) > caps_.maxTextureSize) {
    return D3DERR_INVALIDCALL;
  }
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE &&
      FAILED(CheckDeviceMultiSampleType(adapter, type, p->BackBufferFormat, p->Windowed,
                                        p->MultiSampleType))) {
    return D3DERR_INVALIDCALL;
  }
  HWND window = p->hDeviceWindow != nullptr ? p->hDeviceWindow : focusWindow;
  SDL_Window* sdlWindow = options_.windowOf ? options_.windowOf(window) : SdlWindowOf(window);
  bool ownsWindow = false;
  // Only a headless run may make its own window; otherwise a handle without an SDL window is
  // refused. ownsWindow records who must destroy it.
  if (sdlWindow == nullptr) {
    if (!options_.headless) return D3DERR_NOTAVAILABLE;
    sdlWindow = SDL_CreateWindow("Quellorin", 0, 0, static_cast<int>(p->BackBufferWidth),
                                 static_cast<int>(p->BackBufferHeight), SDL_WINDOW_OPENGL);
    if (sdlWindow == nullptr) return D3DERR_NOTAVAILABLE;
    ownsWindow = true;
  }
  RequestCoreContext();
  XErrorTrap trap(XDisplayOfSdlWindow(sdlWindow));
  SDL_GLContext context = CreateContextOrNull(sdlWindow, trap);
  if (context == nullptr) {
    // A window supplied by the caller is left alone on failure.
    if (ownsWindow) SDL_DestroyWindow(sdlWindow);
    return D3DERR_NOTAVAILABLE;
  }
  // The swap interval applies to the current context, so it is set after creation. Headless runs
  // do not wait for vertical sync, whatever the option says.
  SDL_GL_SetSwapInterval(options_.vsync && !options_.headless ? 1 : 0);
  auto* created = new GlDevice(this, sdlWindow, ownsWindow, context, *p);
  // The device now holds the window and context, so a failure goes through Release instead of
  // destroying them here.
  if (!created->Initialise()) {
    created->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *device = created;
  Diagnose(DiagnosticLevel::Info, "renderer: %s, OpenGL %s",
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
           reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  Diagnose(DiagnosticLevel::Info, "device: %ux%u %s, multisample %d", p->BackBufferWidth,
           p->BackBufferHeight, p->Windowed ? "windowed" : "full screen",
           static_cast<int>(p->MultiSampleType));
  return D3D_OK;
}

#include "app/device_factory.h"

#include "app/headless_run.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/sdl/sdl_window_map.h"

void InstallGlDevice(const Options& options, const FrameRateTarget& target, bool headless) {
  GlBackendOptions gl;
  gl.headless = headless;
  gl.vsync = !headless;
  gl.renderScale = options.renderScale;
  gl.discardNoOpFragments = !options.noDiscard;
  if (!headless) {
    SetFrameRateTarget(target);
    SetSwapPacingProbe(GlSwapPacingRefreshHz);
    // The automatic target is the default rate wherever the scale adapts (a software
    // rasteriser never passes for a display-paced swap).
    gl.targetFps = target.kind == FrameRateTarget::Kind::Fixed       ? target.fps
                   : target.kind == FrameRateTarget::Kind::Automatic ? kDefaultPacedFps
                                                                     : 0.0;
  } else {
    SetFrameRateTarget(FrameRateTarget{});
  }
  gl.windowOf = SdlWindowOf;
  if (headless) gl.presentObserver = OnHeadlessPresent;
  SetDirect3DFactory([gl](UINT) { return CreateGlDirect3D(gl); });
}

#pragma once
// The GL device: Direct3D state kept in the device core (the one the trace device keeps too),
// turned into GL state and a cached program at each draw; frames go into an offscreen
// framebuffer that Present scales to the window through the gamma ramp. Its parts by concern:
// gl_device.cpp (creation, targets, states, resources), gl_device_draw.cpp (programs chosen,
// uniforms, samplers, draws), gl_device_present.cpp (render scale and present).

#include <SDL.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d8/device_core.h"
#include "platform/d3d8/gl/gl_framebuffers.h"
#include "platform/d3d8/gl/gl_objects.h"
#include "platform/d3d8/gl/gl_present_pass.h"
#include "platform/d3d8/gl/gl_program_cache.h"
#include "platform/d3d8/gl/gl_scaled_scene.h"
#include "platform/d3d8/gl/gl_vertex_layouts.h"
#include "platform/d3d8/gl/render_scale.h"

struct GlVertexShader {
  VertexDeclaration declaration;
  GLuint shader = 0;  // compiled vertex shader object; 0: fixed function with the declaration
};

class GlDevice final : public RefCounted<IDirect3DDevice8> {
 public:
  GlDevice(GlDirect3D* d3d, SDL_Window* window, bool ownsWindow, SDL_GLContext context,
           const D3DPRESENT_PARAMETERS& parameters);
  ~GlDevice() override;
  // False when the offscreen framebuffer could not be made.
  bool Initialise();

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depth) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT stride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                             DWORD usage) override;
  HRESULT SetVertexShader(DWORD handleOrFvf) override;
  HRESULT GetVertexShader(DWORD* handleOrFvf) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD count) override;
  HRESULT GetVertexShaderConstant(DWORD firstRegister, void* data, DWORD count) override;
  void BeginScreenOverlay() override;

  GlStateCache& Cache() { return cache_; }
  void Adopt(GlDeviceChild* child) { children_.insert(child); }
  void Disown(GlDeviceChild* child) { children_.erase(child); }
  const GlCaps& Caps() const { return d3d_->Caps(); }
  void MakeCurrent();
  // Forgets the vertex arrays that name a buffer about to be deleted.
  void DropVertexArraysOf(GLuint buffer) { layouts_.DropBuffer(buffer); }
  // Reads the current back buffer (after resolving) as RGBA rows, top first; for tests.
  std::vector<std::uint8_t> ReadBackBuffer();
  UINT MultisampleSamples() const { return samples_; }
  float RenderScale() const { return scale_; }

 private:
  void ResetStates();
  bool CreateBackBuffer();
  void DestroyBackBuffer();
  void ApplyTarget();
  bool PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum& mode, GLsizei& count);
  GlProgram* ProgramForDraw();
  GlProgram* BuildProgram();
  void UploadUniforms(GlProgram& p, bool pretransformed);
  // The vertex layout reading `buffer` with the current vertex format (and, in the first form,
  // the current index buffer).
  void BindVertexLayout(GLuint buffer, UINT stride);
  void BindVertexLayout(GLuint buffer, UINT stride, GLuint indexBuffer);
  void BindSamplers();
  void ApplyRasterState();
  void ResolveBackBuffer();
  // Render scale: while the scene phase lasts, draws aimed at the back buffer (with its own
  // depth) land in the smaller scene target (GlScaledScene).
  bool DrawsScaled() const;
  GLuint TargetFramebuffer();
  void TargetRect(LONG x, LONG y, LONG w, LONG h, GLint* out) const;
  void EndScenePhase();
  // Before a draw into the back buffer after the scene phase: the scene under what it can touch.
  // `vertices` (may be null: anywhere in the viewport) are `count` of the current format.
  void PrepareOverlayDraw(D3DPRIMITIVETYPE type, const BYTE* vertices, UINT count, UINT stride);
  void EndFrameScale();
  bool PrepareSceneTarget();
  void DrawPresentPass(int width, int height);
  bool WindowUnusable() const;

  GlDirect3D* d3d_;
  SDL_Window* window_;
  bool ownsWindow_;
  SDL_GLContext context_;
  D3DPRESENT_PARAMETERS parameters_;
  HRESULT cooperative_ = D3D_OK;
  bool hiddenAtCreation_ = false;
  GlStateCache cache_;
  GlFramebuffers framebuffers_{cache_};
  GlProgramCache programs_{cache_};
  GlVertexLayouts layouts_{cache_};
  GlPresentPass present_{cache_};
  GlScaledScene scaled_{cache_, framebuffers_};

  // Device state, and the bindings of this device's own objects.
  DeviceCore core_;
  D3DCAPS8 deviceCaps_{};
  IDirect3DBaseTexture8* textures_[kMaxTextureStages] = {};
  GlVertexBuffer* stream0_ = nullptr;
  UINT stride0_ = 0;
  GlIndexBuffer* indices_ = nullptr;
  UINT baseVertexIndex_ = 0;
  std::map<DWORD, GlVertexShader> shaders_;  // by handle

  // Versions bumped when a uniform group's inputs change.
  std::uint64_t transformVersion_ = 1, lightVersion_ = 1, fragmentVersion_ = 1;
  std::uint64_t viewportVersion_ = 1, constantVersion_ = 1;

  // Targets.
  GlSurface* backBuffer_ = nullptr;  // colour; multisampled renderbuffer or texture
  GlSurface* autoDepth_ = nullptr;
  GlSurface* renderTarget_ = nullptr;  // held references
  GlSurface* depthStencil_ = nullptr;
  GLuint resolveTexture_ = 0, resolveFbo_ = 0;  // single-sample copy of the back buffer
  UINT samples_ = 0;

  // The program of the last draw, kept until a state in its key changes.
  GlProgram* currentProgram_ = nullptr;
  std::string currentVertexKey_;  // the keys it was found by
  FragmentKey currentFrag_;
  bool programDirty_ = true;
  GLuint whiteTexture_ = 0;  // what a stage without a texture samples
  std::map<std::uint64_t, GLuint> samplers_;
  std::set<GLuint> borderSamplers_;    // samplers that can read the border colour
  GLuint upBuffer_ = 0;                // vertices of DrawPrimitiveUP
  std::set<GlDeviceChild*> children_;  // live resources, orphaned if the device goes first
  bool softwareRenderer_ = false;      // llvmpipe, softpipe, swrast
  bool adaptiveScale_ = false;
  RenderScaleChooser scaleChooser_;
  float scale_ = 1.0f;          // this frame's scene scale
  bool scenePhase_ = true;      // until the overlay or Present
  double frameStartMs_ = -1.0;  // the frame's first BeginScene, wall clock
  double lastCpuMs_ = -1.0;     // process CPU time at the last Present
};

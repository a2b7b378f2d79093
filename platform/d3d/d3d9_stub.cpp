// Placeholder bodies until the rasteriser lands.
#include "platform/d3d/d3d9.h"
#include "platform/d3d/d3dx9.h"
#include "platform/d3d/headless_frame.h"

// Answers the Direct3D, D3DX and headless-host calls with fixed results and reads none of its
// arguments. No Direct3D object can be had, textures and surface loads fail with E_NOTIMPL, and
// the frame queries report that nothing was presented. Nothing is written through an output
// pointer, so a caller learns of the failure from the returned value alone.
IDirect3D9* Direct3DCreate9(UINT) { return nullptr; }
HRESULT D3DXCreateTexture(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**) {
    return E_NOTIMPL;
}
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9*, LPCVOID, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                            D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*,
                                            IDirect3DTexture9**) {
    return E_NOTIMPL;
}
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9*, const PALETTEENTRY*, const RECT*, LPCVOID, UINT,
                                        const RECT*, DWORD, D3DCOLOR, D3DXIMAGE_INFO*) {
    return E_NOTIMPL;
}
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9*, const PALETTEENTRY*, const RECT*, IDirect3DSurface9*,
                                   const PALETTEENTRY*, const RECT*, DWORD, D3DCOLOR) {
    return E_NOTIMPL;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3*) { return out; }
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXVECTOR3*) {
    return out;
}
// Null is also the answer for a line parallel to the plane, so a caller that tests for it takes
// its no-intersection path.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3*, const D3DXPLANE*, const D3DXVECTOR3*, const D3DXVECTOR3*) {
    return nullptr;
}
namespace platform::headless {
PresentedFrame LastPresentedFrame() { return {}; }
int PresentedFrameCount() { return 0; }
void ClearPresentedFrames() {}
void SetVertexShaderVersion(DWORD) {}
bool PresentsWindowed() { return true; }
}  // namespace platform::headless

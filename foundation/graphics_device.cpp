/*
 * Creates the Direct3D device by trying a list of configurations, then keeps it usable through
 * mode switches and device loss. Create must succeed before the other methods that use the device.
 * The stored presentParameters are the shared state: ToggleWindowed changes them and ResetDevice
 * reuses them, so a recovered device comes back in the current screen mode. Present is the
 * per-frame call and starts recovery itself when the device reports a loss.
 */
#include "foundation/graphics_device.h"
#include "foundation/error_box.h"

#include "platform/core/winuser.h"

namespace {


struct DeviceTry {
    D3DDEVTYPE type;
    DWORD processing;
};

// Tried from first to last until one works: the hardware driver comes first, the slow reference
// rasterizer last.
constexpr DeviceTry kHardwareTries[] = {
    {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
};
constexpr DeviceTry kSoftwareTries[] = {
    {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
};

}  // namespace

int GraphicsDevice::ChooseVertexProcessing(const D3DCAPS9& caps) {
    // The result also selects the table of tries in Create: a card reporting shader version 1.0
    // gives 2 and so skips hardware vertex processing.
    return caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) ? 1 : 2;
}

bool GraphicsDevice::Create(HWND window, int width, int height) {
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3D) {
        ShowErrorBox("Direct3Dの作成に失敗しました");
        return false;
    }
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        ShowErrorBox("画面モードの取得に失敗しました");
        return false;
    }
    D3DCAPS9 caps{};
    if (FAILED(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
        ShowErrorBox("デバイスの性能が取得できませんでした");
        return false;
    }

    presentParameters = GamePresentParameters(window, width, height);

    vertexProcessing = ChooseVertexProcessing(caps);
    const DeviceTry* tries = vertexProcessing == 1 ? kHardwareTries : kSoftwareTries;
    // Must match the number of entries in the chosen table, as the loop below indexes by it.
    const int count = vertexProcessing == 1 ? 3 : 2;
    device = nullptr;
    for (int i = 0; i < count && !device; ++i) {
        if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, tries[i].type, window,
                                          tries[i].processing | D3DCREATE_MULTITHREADED, &presentParameters,
                                          &device)))
            device = nullptr;
    }
    if (!device) {
        ShowErrorBox("Direct3Dデバイスの生成に失敗しました");
        return false;
    }
    // Fills the back buffer with black (colour 0); the depth buffer is not cleared here.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
    return true;
}

bool GraphicsDevice::ToggleWindowed(HWND window) {
    if (presentParameters.Windowed) {
        presentParameters.Windowed = FALSE;
        // Full screen drops the caption and border, and the branch below puts back the same styles
        // AppWindow::Create uses.
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    } else {
        presentParameters.Windowed = TRUE;
        SetWindowLongA(window, GWL_STYLE,
                       static_cast<LONG_PTR>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    }
    device->TestCooperativeLevel();
    device->Reset(&presentParameters);
    if (presentParameters.Windowed) {
        // SWP_FRAMECHANGED makes Windows apply the new style to the frame. The position is worked
        // out for a 640 x 480 picture, while 646 x 512 is the outer size with frame and caption.
        SetWindowPos(window, HWND_NOTOPMOST, (GetSystemMetrics(SM_CXFULLSCREEN) - 640) / 2,
                     (GetSystemMetrics(SM_CYFULLSCREEN) - 480) / 2, 646, 512, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
    // ShowCursor raises or lowers a counter rather than setting a state, so it is called once per
    // switch to keep the steps balanced.
    ShowCursor(presentParameters.Windowed);
    return true;
}

// Gives 1 after a successful reset and -1 after a box naming a known error. Any other failure
// gives 0 without a box, which Present passes on as nothing done.
int GraphicsDevice::ResetDevice() {
    const HRESULT hr = device->Reset(&presentParameters);
    if (hr == D3D_OK) return 1;
    const char* name = nullptr;
    if (hr == D3DERR_INVALIDCALL)
        name = "D3DERR_INVALIDCALL";
    else if (hr == D3DERR_DEVICELOST)
        name = "D3DERR_DEVICELOST";
    else if (hr == E_OUTOFMEMORY)
        name = "E_OUTOFMEMORY";
    else if (hr == D3DERR_OUTOFVIDEOMEMORY)
        name = "D3DERR_OUTOFVIDEOMEMORY";
    else if (hr == D3DERR_DRIVERINTERNALERROR)
        name = "D3DERR_DRIVERINTERNALERROR";
    if (!name) return 0;
    ShowErrorBox(name);
    return -1;
}

int GraphicsDevice::Present() {
    const HRESULT r = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (r == D3DERR_DRIVERINTERNALERROR) return ResetDevice();
    if (r != D3DERR_DEVICELOST) return 0;
    // The pause keeps the main loop from spinning while the device is away, for instance after
    // switching to another program.
    Sleep(100);
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) {
        Sleep(100);
        return 2;
    }
    // This answer means that the device can be reset now; while it is still lost, a reset would
    // fail.
    if (level == D3DERR_DEVICENOTRESET) return ResetDevice();
    return 0;
}

D3DPRESENT_PARAMETERS GamePresentParameters(HWND window, int width, int height) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = static_cast<UINT>(width);
    p.BackBufferHeight = static_cast<UINT>(height);
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.MultiSampleQuality = 0;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    // Allows the back buffer to be locked for direct pixel access, which Direct3D refuses without
    // this flag.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_RefreshRateInHz = 0;
    p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return p;
}

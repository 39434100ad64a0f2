// Shows the encoder's property page as a host does, and saves a picture of it. QVMJ2K.dll must be
// registered.
//
//   show_page PICTURE.png
#include <windows.h>

#include <gdiplus.h>
#include <olectl.h>

#include <cstdio>
#include <cstdlib>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

namespace {

// The platform's PNG encoder.
constexpr CLSID kPngEncoder{
    0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// A timer callback has no parameter for user data, so the path goes in and the result comes out
// through these two.
const wchar_t* picturePath = nullptr;
bool saved = false;

// Saves what the screen shows of the window's client area.
bool SavePicture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{};
    ClientToScreen(window, &origin);
    // This is the whole screen's context, so anything that covers the window ends up in the
    // picture too.
    const HDC screen = GetDC(nullptr);
    const HDC copy = CreateCompatibleDC(screen);
    // Made to match the screen, because a new memory context holds a monochrome bitmap and would
    // yield another.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    // GDI+ must not be given a bitmap that is still selected into a device context.
    SelectObject(copy, old);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    Gdiplus::Bitmap picture(bitmap, nullptr);
    const bool done = picture.Save(picturePath, &kPngEncoder, nullptr) == Gdiplus::Ok;
    DeleteObject(bitmap);
    return done;
}

// Runs in the frame's message loop once the page has been drawn, and closes the frame.
void CALLBACK TakePicture(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer repeats until it is killed.
    KillTimer(nullptr, timer);
    if (const HWND frame = GetActiveWindow()) {
        saved = SavePicture(frame);
        // Posted rather than sent, so the frame closes only after this callback has returned.
        PostMessageW(frame, WM_CLOSE, 0, 0);
    }
}

HRESULT ShowPage() {
    // Released when this function returns, which is before wmain shuts COM down.
    ComPtr<IUnknown> encoder;
    const HRESULT hr = CoCreateInstance(CLSID_ZPMJ2KEncoder, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IUnknown, encoder.PutVoid());
    if (FAILED(hr)) return hr;
    constexpr UINT kDrawnAfter = 1500;  // Milliseconds.
    // Must be set first: the call below blocks until the frame closes, and its message loop is
    // what runs the callback.
    SetTimer(nullptr, 0, kDrawnAfter, TakePicture);
    IUnknown* objects[] = {encoder.Get()};
    CLSID page = CLSID_ZPMJ2KEncoderPage;
    return OleCreatePropertyFrame(nullptr, 0, 0, L"ZEPH MJ2K Encoder (2.0)", 1, objects, 1, &page,
                                  0, 0, nullptr);
}

}  // namespace

int wmain(int argumentCount, wchar_t** arguments) {
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: show_page PICTURE.png\n");
        return EXIT_FAILURE;
    }
    picturePath = arguments[1];
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok ||
        FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return EXIT_FAILURE;
    }
    const HRESULT hr = ShowPage();
    CoUninitialize();
    Gdiplus::GdiplusShutdown(token);
    // The page can show and its picture still fail; `hr` then holds a success code.
    if (FAILED(hr) || !saved) {
        std::fprintf(stderr, "Cannot show the page or save its picture (error 0x%08lX).\n", hr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

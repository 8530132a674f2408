// The frame's platform layer on Windows: each function of frame/platform.h is the Windows call it
// stands for. Linked into every gauge file; on Linux the replacement host's platform library
// implements the same interface instead.
#include <windows.h>

#include "frame/platform.h"

namespace {

HWND hwnd(PlatWindow w) { return reinterpret_cast<HWND>(w); }
PlatWindow plat(HWND w) { return reinterpret_cast<PlatWindow>(w); }
HMODULE module(PlatLibrary l) { return reinterpret_cast<HMODULE>(l); }
PlatLibrary plat(HMODULE m) { return reinterpret_cast<PlatLibrary>(m); }
HDC dc(PlatScreen s) { return reinterpret_cast<HDC>(s); }

}  // namespace

extern "C" {

PlatWindow plat_find_window(const char *class_name, const char *title) { return plat(FindWindowA(class_name, title)); }

PlatWindow plat_find_window_ex(PlatWindow parent, PlatWindow child_after, const char *class_name, const char *title) {
    return plat(FindWindowExA(hwnd(parent), hwnd(child_after), class_name, title));
}

int32_t plat_get_window_rect(PlatWindow window, PlatRect *rect) {
    RECT r{};
    if (!GetWindowRect(hwnd(window), &r)) return 0;
    *rect = PlatRect{r.left, r.top, r.right, r.bottom};
    return 1;
}

PlatScreen plat_get_screen_dc(void) { return reinterpret_cast<PlatScreen>(GetDC(nullptr)); }

int32_t plat_get_device_caps(PlatScreen screen, int32_t index) { return GetDeviceCaps(dc(screen), index); }

int32_t plat_release_screen_dc(PlatScreen screen) { return ReleaseDC(nullptr, dc(screen)); }

int32_t plat_post_message(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return PostMessageA(hwnd(window), message, wparam, lparam) ? 1 : 0;
}

void plat_keybd_event(uint8_t virtual_key, uint8_t scan_code, uint32_t flags, uintptr_t extra_info) {
    keybd_event(virtual_key, scan_code, flags, extra_info);
}

PlatLibrary plat_load_library(const char *name) { return plat(LoadLibraryA(name)); }

PlatLibrary plat_get_module_handle(const char *name) { return plat(GetModuleHandleA(name)); }

void *plat_get_proc_address(PlatLibrary library, const char *symbol) {
    if (!library) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(module(library), symbol));
}

int32_t plat_free_library(PlatLibrary library) { return FreeLibrary(module(library)) ? 1 : 0; }

uint32_t plat_get_current_directory(uint32_t size, char *buffer) { return GetCurrentDirectoryA(size, buffer); }

uint32_t plat_get_private_profile_string(const char *section, const char *key, const char *fallback, char *buffer,
                                         uint32_t size, const char *path) {
    return GetPrivateProfileStringA(section, key, fallback, buffer, size, path);
}

// Only the replacement host records skipped posts; the simulator has nobody to tell.
void plat_note_skipped_post(const char *, uint32_t) {}

}  // extern "C"

// The interface's constants are the Windows ones, so they pass straight through.
static_assert(PLAT_HORZSIZE == HORZSIZE && PLAT_VERTSIZE == VERTSIZE && PLAT_HORZRES == HORZRES &&
              PLAT_VERTRES == VERTRES);
static_assert(PLAT_KEY_DOWN == 0 && PLAT_KEY_UP == KEYEVENTF_KEYUP);

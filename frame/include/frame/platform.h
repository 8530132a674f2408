/* The one door from the frame to the operating system: windows, posted messages, synthesised
 * keyboard input, screen metrics, libraries by name, the current directory and INI reading.
 *
 * Each function stands for one operating-system call and behaves like it; on Windows the
 * implementation forwards to USER32, GDI32 and KERNEL32, and on this machine to the replacement
 * host's platform library (libcrewplatform.so), which host and modules share. Called on the panel
 * thread only. */
#ifndef FRAME_PLATFORM_H
#define FRAME_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define PLATFORM_API
#else
#define PLATFORM_API __attribute__((visibility("default")))
#endif

typedef struct PlatWindow_ *PlatWindow;   /* a window; null for none */
typedef struct PlatLibrary_ *PlatLibrary; /* a loaded library; null for none */
typedef struct PlatScreen_ *PlatScreen;   /* the screen's device context */

typedef struct PlatRect {
    int32_t left, top, right, bottom; /* screen pixels */
} PlatRect;

/* Screen metric indexes for plat_get_device_caps. */
enum {
    PLAT_HORZSIZE = 4, /* width in millimetres */
    PLAT_VERTSIZE = 6, /* height in millimetres */
    PLAT_HORZRES = 8,  /* width in pixels */
    PLAT_VERTRES = 10  /* height in pixels */
};

/* Key flags for plat_keybd_event. */
enum { PLAT_KEY_DOWN = 0, PLAT_KEY_UP = 2 };

/* Top-level window by class and title; a null argument matches any. (FindWindowA) */
PLATFORM_API PlatWindow plat_find_window(const char *class_name, const char *title);
/* First child of parent after child_after matching class and title; null matches any.
 * (FindWindowExA) */
PLATFORM_API PlatWindow plat_find_window_ex(PlatWindow parent, PlatWindow child_after, const char *class_name,
                                            const char *title);
/* Outer rectangle in screen pixels; 0 when the window does not exist. (GetWindowRect) */
PLATFORM_API int32_t plat_get_window_rect(PlatWindow window, PlatRect *rect);
/* Screen device context, its metrics, and its release. (GetDC, GetDeviceCaps, ReleaseDC) */
PLATFORM_API PlatScreen plat_get_screen_dc(void);
PLATFORM_API int32_t plat_get_device_caps(PlatScreen screen, int32_t index);
PLATFORM_API int32_t plat_release_screen_dc(PlatScreen screen);
/* Queues a message for the window; does not wait. 0 when there is no such window. (PostMessageA) */
PLATFORM_API int32_t plat_post_message(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);
/* Synthesises a key going down (PLAT_KEY_DOWN) or up (PLAT_KEY_UP). (keybd_event) */
PLATFORM_API void plat_keybd_event(uint8_t virtual_key, uint8_t scan_code, uint32_t flags, uintptr_t extra_info);
/* Loads a library by its name (no extension), adding a reference. (LoadLibraryA) */
PLATFORM_API PlatLibrary plat_load_library(const char *name);
/* The already loaded library of that name, adding no reference; null if not loaded.
 * (GetModuleHandleA) */
PLATFORM_API PlatLibrary plat_get_module_handle(const char *name);
/* An exported symbol of the library, or null. (GetProcAddress) */
PLATFORM_API void *plat_get_proc_address(PlatLibrary library, const char *symbol);
/* Releases one reference; the library unloads with its last one. (FreeLibrary) */
PLATFORM_API int32_t plat_free_library(PlatLibrary library);
/* Copies the current directory into buffer when it fits (with its terminator) and returns its
 * length; when it does not fit, writes nothing and returns the size needed. (GetCurrentDirectoryA) */
PLATFORM_API uint32_t plat_get_current_directory(uint32_t size, char *buffer);
/* Reads key of section from the INI file at path (backslashes or slashes); copies the value, or
 * fallback when absent, truncated to size - 1 characters and terminated; returns the number of
 * characters copied. (GetPrivateProfileStringA) */
PLATFORM_API uint32_t plat_get_private_profile_string(const char *section, const char *key, const char *fallback,
                                                      char *buffer, uint32_t size, const char *path);
/* Diagnostic only: a panel click that found no window to post to. Does nothing on Windows; the
 * replacement host records it in its trace. */
PLATFORM_API void plat_note_skipped_post(const char *title, uint32_t message);

#ifdef __cplusplus
}
#endif

#endif

# The Windows services of the host layer, the PNG writer without libpng and the display service
# on DirectDraw (with a GDI window when exclusive mode is refused), DirectInput, the keyboard
# hook and the multimedia timer. Included by platform/CMakeLists.txt for the Windows build.
target_sources(platform PRIVATE
    win32/host_desktop.cpp
    win32/host_error.cpp
    win32/host_files.cpp
    win32/host_process.cpp
    win32/host_registry.cpp
    win32/host_sha256.cpp
    win32/host_shortcut.cpp
    win32/host_signal.cpp
    win32/host_source.cpp
    win32/host_system.cpp
    win32/host_task.cpp)
target_link_libraries(platform PRIVATE advapi32 ole32 uuid shell32 comctl32 bcrypt)

add_library(platform_png STATIC png_write.cpp win32/png_encode_win32.cpp)
target_link_libraries(platform_png PUBLIC platform)

add_library(platform_display STATIC
    display.cpp
    headless/display_headless.cpp
    win32/display_win32.cpp
    win32/display_ddraw.cpp
    win32/display_gdi.cpp
    win32/input_win32.cpp)
target_link_libraries(platform_display PUBLIC platform PRIVATE ddraw dinput dxguid winmm gdi32 user32)

# Settings of the Windows build: programs for Windows 7 and later, linked statically so that
# they need no runtime DLLs of the compiler (only the system's own), console programs with
# their application manifests. Included by the top-level CMakeLists.txt when WIN32.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
# The runtime's printf family is MinGW's own, which knows %zu and %lld like the C library on
# Linux; the compiler still checks formats against the system's older one, so those checks
# are left to the Linux build.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
add_compile_options(-Wno-format)
add_link_options(-static -static-libgcc -static-libstdc++)
# The benchmarks and fuzz targets are Linux tools.
set(SETUP_BENCH OFF)
set(SETUP_FUZZ OFF)

# Gives a program its manifest (supported systems, the rights it asks for) as a resource.
# LEVEL is asInvoker or requireAdministrator.
function(setup_windows_manifest target level)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set(SETUP_MANIFEST_NAME ${target})
    set(SETUP_MANIFEST_LEVEL ${level})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/program.manifest.in ${manifest} @ONLY)
    file(WRITE ${resource} "1 24 \"${manifest}\"\n")
    target_sources(${target} PRIVATE ${resource})
endfunction()

# The layers, as the build enforces them. Each library sees only the headers of the libraries
# it links, and links only downward (a target and what it links):
#
#   platform        the host layer, at the bottom: nothing
#   platform_png, platform_display (the same folder): platform
#   app_base        app/sorted_dict.h, app/tracked_alloc.h: nothing
#   install_rules   app/install_scope.h, app/log_format.h: platform
#   db              app_base, platform
#   app_settings    app/settings.h, app/message_format.h: app_base, db, platform
#   wm              db, platform_display, platform_png
#   ui              wm, db, app_base, app_settings
#   app             the installer: all of the above
#   tools/ and tools/qvuninst on top (archive_tools, image_tools, tool_files, uninstall and the
#   programs): what each needs of the above
#
# The three small targets of app/ publish only their own headers, so that db and ui, which link
# them, see nothing else of app/. tests/ and bench/ see every header (their folders add the
# source root).
#
# Sources include headers by folder, "db/lzss.h". There is no global include path: a library
# publishes its headers with setup_publish_headers(), which makes a folder of its own in the
# build tree, ${CMAKE_BINARY_DIR}/include/<target>, holding symbolic links to exactly the
# folders and files it names, at the same path below it as below the source root
# (build/include/db/db -> db/, build/include/app_base/app/sorted_dict.h -> app/sorted_dict.h),
# and gives that folder to the target as a PUBLIC include directory, so that linking the target
# passes it on. A header of a library that is not linked is then not found: an upward include
# fails to compile (tests/layering/ proves it). A quoted include also searches the including
# file's own folder, so "../" in an include would escape; scripts/check-layering.sh refuses it.

# setup_publish_headers(<target> <path>...): <path> is a header or a folder, relative to the
# source root. The links are made anew at each configure, so a path taken off the list is gone.
function(setup_publish_headers target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    # Removes the links, never what they point to.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    foreach(path ${ARGN})
        set(source ${PROJECT_SOURCE_DIR}/${path})
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "setup_publish_headers(${target}): ${path} does not exist")
        endif()
        get_filename_component(folder ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${source} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# Unpacks the demo medium's install database (cmake -P with INSTDB, MEDIUM, DATABASE and ASSETS
# set) for the tests and the Windows demo medium, which repack it: DATABASE gets every member,
# ASSETS the colour table, pictures and fonts. The database keeps its names in capitals; the
# files get them in lower case, as the product folder wrote them.
file(REMOVE_RECURSE ${DATABASE} ${ASSETS})
execute_process(COMMAND ${INSTDB} extract ${MEDIUM}/install.dat ${DATABASE} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB members RELATIVE ${DATABASE} ${DATABASE}/*)
file(MAKE_DIRECTORY ${ASSETS})
foreach(member ${members})
    string(TOLOWER ${member} name)
    file(RENAME ${DATABASE}/${member} ${DATABASE}/${name})
    if(name MATCHES "\\.(pal|pcx|fon|aaf)$")
        file(COPY ${DATABASE}/${name} DESTINATION ${ASSETS})
    endif()
endforeach()

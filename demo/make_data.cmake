# Writes the demo product's larger data files into the build's copy of the product folder
# (cmake -P with PRODUCT set), so that the copy takes long enough for its progress bar to be
# seen and nothing large is kept in the source tree: three level files of 256 KiB and the music of 1 MiB, each a header line
# and a repeated pattern, the same bytes on every build.
function(write_data path header size)
    string(LENGTH "${header}" used)
    math(EXPR rest "${size} - ${used}")
    set(row "................................................................................\n")
    math(EXPR rows "${rest} / 81 + 1")
    string(REPEAT "${row}" ${rows} body)
    string(SUBSTRING "${body}" 0 ${rest} body)
    file(WRITE "${path}" "${header}${body}")
endfunction()

foreach(level 1 2 3)
    write_data(${PRODUCT}/files/data/levels/level${level}.dat "LEVEL ${level}\nwidth=64\nheight=48\n" 262144)
endforeach()
write_data(${PRODUCT}/files/data/music/theme.mus "THEME Star Courier\n" 1048576)

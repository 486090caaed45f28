# Shared by the Wine tests that install the demo on Windows and on Linux: compares the two
# installations' files byte for byte and their logs line by line. Sourced; the caller defines
# `run` (a Windows program under Wine) and `fail`, and sets `work`.
#   compare_installations WINDOWS_PRODUCT LINUX_PRODUCT
# Leaves the Windows Programs folder in `programs` for the caller's shortcut checks.
compare_installations() {
    echo "== files"
    (cd "$1" && find . -type f ! -name uninst.log | sort) >"$work/windows.files"
    (cd "$2" && find . -type f ! -name uninst.log | sort) >"$work/linux.files"
    diff -u "$work/linux.files" "$work/windows.files" || fail "the product's files differ from Linux"
    while read -r file; do
        cmp -s "$1/$file" "$2/$file" || fail "$file differs from the Linux installation"
    done <"$work/windows.files"

    echo "== uninst.log"
    # The logs agree line by line once the date and the Programs folder are set aside.
    programs=$(run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Programs |
        tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    [ -n "$programs" ] || fail "no Programs folder in the registry"
    normal_log "$1/uninst.log" "$(printf '%s' "$programs" | sed 's/[\\.]/\\&/g')" >"$work/windows.log"
    normal_log "$2/uninst.log" 'C:\\WINDOWS\\Start Menu\\Programs' >"$work/linux.log"
    diff -u "$work/linux.log" "$work/windows.log" || fail "the installation logs differ"
}

normal_log() { tr -d '\r' <"$1" | grep -v '^Installed: ' | sed -e "s|$2|<Programs>|I" -e 's|C:\\WINDOWS|<Windows>|I'; }

# Shared by the Windows tests' scripts (sourced): where the Windows build is,
# how to run a Windows program under Wine, and the skip rules. Each script
# exits 0 passed, 1 failed, 77 skipped (a tool this machine lacks).

# The cross-built tree that trelvane-windows-build (build.sh) fills.
windows_build=$1
windows_tree=$windows_build/trelvane

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

need_wine() { # [NAME]
    command -v wine >/dev/null || skip "wine is missing (Debian package wine64)"
    command -v x86_64-w64-mingw32-g++-posix >/dev/null \
        || skip "no Windows build: x86_64-w64-mingw32-g++-posix is missing (Debian package g++-mingw-w64-x86-64-posix)"
    [ -f "$windows_tree/tools/render/trelvane-render.exe" ] \
        || fail "no Windows build in $windows_build (the test trelvane-windows-build makes it)"
    # A Wine prefix of the tests' own, beside the build, made once; a test
    # that shows windows has one of its own (NAME), since Wine's desktop
    # process stays on the display it first started on.
    export WINEPREFIX=$windows_build/wine-prefix${1:+-$1}
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
}

# A path as a Windows program reads it: Wine's drive Z: is the root folder.
winpath() {
    local absolute
    absolute=$(realpath -m "$1")
    echo "Z:${absolute//\//\\}"
}

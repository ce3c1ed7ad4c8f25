# Shell functions shared by the setup, run and test scripts: packages, builds, Xvfb and the Wine prefix.

QUORL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUORL_PACKAGES=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
                wine64 xvfb x11-utils xdotool imagemagick zip)
WINE=/usr/lib/wine/wine64

# Installs the missing packages; says nothing when every one is there already.
quorl_install_packages() {
    local missing=()
    for package in "${QUORL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds one preset (i686 or x86_64).
quorl_build() {
    cmake --preset "$1" -S "$QUORL_ROOT" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)"
}

# Starts a private Xvfb on a free display and exports DISPLAY; quorl_stop_display ends it.
quorl_start_display() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    QUORL_XVFB_PID=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
}

quorl_stop_display() {
    [ -n "${QUORL_XVFB_PID:-}" ] && kill "$QUORL_XVFB_PID" 2>/dev/null && wait "$QUORL_XVFB_PID" 2>/dev/null
    QUORL_XVFB_PID=""
}

# Creates the build tree's Wine prefix once, before any test starts a program in it.
quorl_prepare_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix $WINEPREFIX"
        "$WINE" wineboot --init >/dev/null 2>&1
    fi
    wineserver -w
}

# Ends the prefix's wineserver and everything still running in it.
quorl_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    return 0
}

# Waits up to a minute for a visible X window whose title matches the pattern and prints its id.
quorl_wait_for_window() {
    local ids
    ids=$(timeout 60 xdotool search --sync --onlyvisible --name "$1") || return 1
    echo "${ids%%$'\n'*}"
}

# Saves the screen area of an X window as an image file, in the format its extension names.
quorl_screenshot_window() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    mkdir -p "$(dirname "$2")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

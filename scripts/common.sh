# Shell functions shared by the setup, run and test scripts: packages, builds, Xvfb and the Wine prefix.

QUORL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUORL_PACKAGES=(cmake make g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
                wine64 wine32:i386 fonts-wine xvfb x11-utils xdotool imagemagick zip)
# Debian puts the loaders and the server here only; the wine package that links them into PATH is not needed.
WINE=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver
# The one prefix of the build tree: 64-bit, with the 32-bit side, so both builds run in it.
QUORL_PREFIX=$QUORL_ROOT/build/wine-prefix
# Wine's own fonts that Windows has too: Marlett draws the caption buttons' symbols, Tahoma the dialogs' texts. Debian's
# Wine does not look for them where fonts-wine puts them, so the prefix's font folder links them.
QUORL_WINE_FONTS=(marlett.ttf tahoma.ttf tahomabd.ttf)

# Runs apt-get and dpkg as root, through sudo for anyone else.
quorl_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the missing packages (32-bit Wine needs the i386 architecture); says nothing when every one is there.
quorl_install_packages() {
    local missing=()
    for package in "${QUORL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx i386 || quorl_as_root dpkg --add-architecture i386
    quorl_as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive quorl_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds one preset (i686 or x86_64).
quorl_build() {
    cmake --preset "$1" -S "$QUORL_ROOT" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)"
}

# Configures a preset into the given build tree and builds only the given targets: quorl_build_targets PRESET TREE TARGET...
quorl_build_targets() {
    local preset=$1 tree=$2
    shift 2
    cmake --preset "$preset" -S "$QUORL_ROOT" -B "$tree" >/dev/null
    cmake --build "$tree" --target "$@" -j "$(nproc)"
}

# Starts a private Xvfb on a free display, of the given screen (1280x1024x24 when none), and exports DISPLAY;
# quorl_stop_display ends it.
quorl_start_display() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    QUORL_XVFB_PID=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
}

quorl_stop_display() {
    [ -n "${QUORL_XVFB_PID:-}" ] && kill "$QUORL_XVFB_PID" 2>/dev/null && wait "$QUORL_XVFB_PID" 2>/dev/null
    QUORL_XVFB_PID=""
}

# Creates the build tree's Wine prefix once, before any program starts in it; a prefix made before 32-bit Wine was
# installed lacks its 32-bit side and is brought up to date.
quorl_prepare_prefix() {
    export WINEPREFIX="$QUORL_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix $WINEPREFIX"
        "$WINE" wineboot --init >/dev/null 2>&1
    elif [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
        "$WINE" wineboot --update >/dev/null 2>&1
    fi
    "$WINESERVER" -w
    for font in "${QUORL_WINE_FONTS[@]}"; do
        ln -sf "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/$font"
    done
}

# Ends the prefix's wineserver and everything still running in it.
quorl_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null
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
    quorl_screenshot_windows "$2" "$1"
}

# Saves the smallest screen area that holds all the given X windows: quorl_screenshot_windows FILE WINDOW...
quorl_screenshot_windows() {
    local file=$1 left=1000000 top=1000000 right=0 bottom=0 X Y WIDTH HEIGHT SCREEN WINDOW
    shift
    for window in "$@"; do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        left=$((X < left ? X : left))
        top=$((Y < top ? Y : top))
        right=$((X + WIDTH > right ? X + WIDTH : right))
        bottom=$((Y + HEIGHT > bottom ? Y + HEIGHT : bottom))
    done
    mkdir -p "$(dirname "$file")"
    import -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$file"
}

QUORL_WINE_X11_KEY='HKCU\Software\Wine\X11 Driver'

# Whether this machine runs 32-bit Wine; a kernel built without 32-bit support cannot.
quorl_runs_32bit() {
    "$WINE32" --version >/dev/null 2>&1
}

# Builds what a run of Quorl needs: the 32-bit release where this machine runs 32-bit programs, else the 64-bit build
# (QUORL_PROGRAM and QUORL_LOADER), and the sample endpoints helper of the 64-bit tests (QUORL_SAMPLES).
quorl_build_program() {
    local tree64=$QUORL_ROOT/build/x86_64
    if quorl_runs_32bit; then
        quorl_build_targets i686 "$QUORL_ROOT/build/i686" Quorl
        QUORL_PROGRAM=$QUORL_ROOT/build/i686/Quorl.exe
        QUORL_LOADER=$WINE32
        quorl_build_targets x86_64 "$tree64" EndpointsChild
    else
        echo "This machine does not run 32-bit programs: running the 64-bit build of Quorl."
        quorl_build_targets x86_64 "$tree64" Quorl EndpointsChild
        QUORL_PROGRAM=$tree64/Quorl.exe
        QUORL_LOADER=$WINE
    fi
    QUORL_SAMPLES=$tree64/EndpointsChild.exe
}

# Sample endpoints owned by a Windows program: a listener, both ends of a connection to it, and a UDP socket, held
# until quorl_stop_samples (or the end of the Wine session).
quorl_start_samples() {
    local ready
    exec {ready}< <("$WINE" "$QUORL_SAMPLES" hold)
    QUORL_SAMPLES_PID=$!
    if ! read -r -t 30 -u "$ready" _; then
        echo "The sample endpoints did not open" >&2
        return 1
    fi
    exec {ready}<&-
}

quorl_stop_samples() {
    if [ -n "${QUORL_SAMPLES_PID:-}" ]; then
        kill "$QUORL_SAMPLES_PID" 2>/dev/null || true
        wait "$QUORL_SAMPLES_PID" 2>/dev/null || true
    fi
    QUORL_SAMPLES_PID=""
}

# For a screenshot run in the prepared prefix: a private Xvfb of the given screen (as quorl_start_display takes it) and
# window frames drawn by Wine (without a window manager the captions show only then); quorl_end_screenshot_session
# undoes it all.
quorl_begin_screenshot_session() {
    quorl_start_display "$@"
    "$WINE" reg add "$QUORL_WINE_X11_KEY" /v Decorated /d N /f >/dev/null
}

# Ends the samples if they run, gives the window frames back to the window manager, and stops Wine and Xvfb.
quorl_end_screenshot_session() {
    quorl_stop_samples
    "$WINE" reg delete "$QUORL_WINE_X11_KEY" /v Decorated /f >/dev/null 2>&1 || true
    quorl_stop_wine
    quorl_stop_display
}

# Starts QUORL_PROGRAM in the background (QUORL_PID) and waits for its main window (QUORL_WINDOW, its X id).
quorl_start_program() {
    "$QUORL_LOADER" "$QUORL_PROGRAM" &
    QUORL_PID=$!
    if ! QUORL_WINDOW=$(quorl_wait_for_window '^Quorl 1\.00  '); then
        echo "Quorl's window did not appear" >&2
        return 1
    fi
}

# Closes Quorl as its close box does (taskkill without /f sends WM_CLOSE) and waits up to 30 s for it to end.
quorl_close_program() {
    "$WINE" taskkill /im Quorl.exe >/dev/null
    for _ in $(seq 150); do
        kill -0 "$QUORL_PID" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$QUORL_PID" 2>/dev/null; then
        echo "Quorl did not end after WM_CLOSE" >&2
        return 1
    fi
    local status=0
    wait "$QUORL_PID" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "Quorl ended with exit code $status" >&2
        return 1
    fi
}

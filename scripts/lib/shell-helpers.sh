# Small helpers shared by the commands (scripts/*), the Wine runner (cmake/wine-*)
# and the shell tests. Source it from bash; it only defines functions.

# The median of the numbers on standard input, one a line; "nan" when there are none.
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A value of a CMake build tree's cache, whatever its type; empty when it is
# not there: cmake_cache_value TREE NAME
cmake_cache_value() {
  [[ -f "$1/CMakeCache.txt" ]] || return 0
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The environment for running programs in a 64-bit Wine prefix: wine_env PREFIX.
# Wine's own messages stay off unless the caller set WINEDEBUG, and making a
# prefix asks for neither Mono nor Gecko.
wine_env() {
  export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
}

# The Windows form of a path of this machine for a program under Wine, as
# `winepath -w` gives it but without starting Wine: inside the drive_c folder of
# the prefix in WINEPREFIX it is on C:, everything else is on Z:. A relative
# path is taken from the current folder; links are left as they are.
windows_path() {
  local path drive_c
  path="$(realpath -ms -- "$1")"
  if [[ -n "${WINEPREFIX:-}" ]]; then
    drive_c="$(realpath -ms -- "$WINEPREFIX")/drive_c"
    if [[ "$path" == "$drive_c" || "$path" == "$drive_c"/* ]]; then
      path="${path#"$drive_c"}"
      path="${path:-/}"
      printf '%s\n' "C:${path//\//\\}"
      return
    fi
  fi
  printf '%s\n' "Z:${path//\//\\}"
}

# The user's roaming folder (APPDATA, which Wine sets itself) of the prefix in
# WINEPREFIX, as a path of this machine.
wine_roaming_folder() {
  winepath -u "$(wine cmd /c 'echo %APPDATA%' </dev/null 2>/dev/null | tr -d '\r')"
}

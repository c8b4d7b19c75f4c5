#!/usr/bin/env bash
# The installer package as a user's IT department uses it, under Wine's msiexec
# in a fresh prefix of this test's own.
#
# package_test.sh CASE PACKAGE CERTIFICATE STAGE VERSION SIGNING_KEY SOURCE_DIR WORK_DIR
#   install-repair-remove  silent install, files, registry value, version, signatures,
#                          an export with the installed tool, repair, removal that keeps user data
#   upgrade                a lower version replaced by this one, a downgrade refused, removal
set -uo pipefail
case_name="$1" package="$2" certificate="$3" stage="$4" version="$5" signing_key="$6" source_dir="$7" work="$8"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
source "$source_dir/scripts/lib/shell-helpers.sh"
wine_env "$work/prefix"
# Wine's own services must not outlive the test (they would hold CTest's pipes).
trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1' EXIT
"$source_dir/cmake/wine-prefix-init" "$WINEPREFIX" || { echo "cannot make the Wine prefix" >&2; exit 1; }
# One wineserver for the whole test, its services started with no pipe of ours open.
wineserver -p60
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

drive_c="$WINEPREFIX/drive_c"
install_key='HKLM\SOFTWARE\Torla\Torla Rigsmith for Mastercam'
default_folder="$drive_c/Program Files/Torla AS/Torla Rigsmith for Mastercam"
roaming="$(wine_roaming_folder)"

# wine_quiet LOG PROGRAM ARGS...: runs a Windows program with its output in LOG, returns its exit code.
wine_quiet() {
  local log="$1"; shift
  wine "$@" </dev/null >"$log" 2>&1
}
msi() { wine_quiet "$work/msiexec.log" msiexec "$@"; }

# The "Directory" value in the 64-bit view, or nothing.
install_directory() {
  wine reg query "$install_key" /v Directory /reg:64 </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Directory *REG_SZ *//p'
}
# Every file under a folder with its hash, by relative path.
listing() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum); }
# Products registered under the upgrade code's name, as "name version" lines.
installed_products() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 </dev/null 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ {name=""} /DisplayName.*REG_SZ/ {sub(/.*REG_SZ */, ""); name=$0}
      /DisplayVersion.*REG_SZ/ {sub(/.*REG_SZ */, ""); if (name ~ /^Torla Rigsmith for Mastercam/) print name " " $0}' |
    sort
}

# The installed folder must hold exactly the staged release, byte for byte.
expect_installed_release() {
  local folder="$1"
  if [[ ! -d "$folder" ]]; then fail "nothing installed in $folder"; return; fi
  if ! diff <(listing "$stage") <(listing "$folder") >"$work/listing.diff"; then
    fail "the installed files differ from the release:"; cat "$work/listing.diff" >&2
  fi
  local release
  for file in TorlaRigsmithWrapper.exe rigsmith.exe FramewrightDll.dll \
      "Generic Machines/Generic 3-Axis Mill.mcfg" "Generic Machines/Generic 3-Axis Mill/config.json" \
      "Generic Machines/Generic 2-Axis Lathe.mcfg"; do
    [[ -f "$folder/$file" ]] || fail "missing $file"
  done
  for release in 2021 2022 2023 2024 2025 2026 2027; do
    [[ -f "$folder/addins/$release/TorlaRigsmith.dll" ]] || fail "missing addins/$release/TorlaRigsmith.dll"
  done
}

# expect_removed FOLDER: the folder the package made (for the default one, "Torla AS" above it) must be gone.
expect_removed() {
  local folder="$1"
  [[ ! -e "$folder" ]] || fail "removal left $folder: $(find "$folder" | head -5)"
  [[ -z "$(install_directory)" ]] || fail "removal left the registry value Directory"
  wine reg query "$install_key" /reg:64 </dev/null >/dev/null 2>&1 && fail "removal left the key $install_key"
  [[ -z "$(installed_products)" ]] || fail "removal left a registered product: $(installed_products)"
}

case "$case_name" in
install-repair-remove)
  step "silent install"
  msi /i "$(windows_path "$package")" /qn || { fail "msiexec /i exited $?"; cat "$work/msiexec.log" >&2; }
  folder="$default_folder"
  expected_directory='C:\Program Files\Torla AS\Torla Rigsmith for Mastercam\'
  [[ "$(install_directory)" == "$expected_directory" ]] || fail "Directory is '$(install_directory)', not '$expected_directory'"
  expect_installed_release "$folder"
  [[ "$(installed_products)" == "Torla Rigsmith for Mastercam $version" ]] || fail "registered products: $(installed_products)"

  step "version"
  wine_quiet "$work/version.out" "$folder/rigsmith.exe" --version || fail "rigsmith --version exited $?"
  # A package with development keys says so in its name, and its tool in its version.
  if [[ "$package" == *-development-keys.msi ]]; then
    [[ "$(tr -d '\r' <"$work/version.out" | head -n 1)" == \
      "Torla Rigsmith for Mastercam $version (development build, not for release)" ]] ||
      fail "rigsmith --version of a package with development keys printed '$(cat "$work/version.out")'"
    [[ $(wc -l <"$work/version.out") -ge 2 ]] || fail "rigsmith --version does not say which keys are for development"
  else
    [[ "$(tr -d '\r' <"$work/version.out")" == "Torla Rigsmith for Mastercam $version" ]] ||
      fail "rigsmith --version printed '$(cat "$work/version.out")'"
  fi
  while IFS= read -r -d '' binary; do
    # The maker's editor library has the maker's version resource.
    [[ "$binary" == */FramewrightDll.dll && "$package" != *-standin-editor* ]] && continue
    # The version resource's strings are UTF-16.
    strings -el "$binary" >"$work/resource-strings"
    for text in "Torla AS" "Torla Rigsmith for Mastercam" "$version"; do
      grep -qxF "$text" "$work/resource-strings" || fail "${binary#"$folder/"}: no '$text' in its version resource"
    done
  done < <(find "$folder" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)

  step "signatures"
  signed=0
  while IFS= read -r -d '' binary; do
    if [[ "$binary" == */FramewrightDll.dll && "$package" != *-standin-editor* ]]; then
      # The maker's library may carry the maker's signature rather than ours.
      osslsigncode extract-signature -in "$binary" -out "$work/maker.sig" >/dev/null 2>&1 &&
        signed=$((signed + 1)) || fail "the editor library carries no signature"
      continue
    fi
    if osslsigncode verify -CAfile "$certificate" -in "$binary" >"$work/verify.out" 2>&1; then
      signed=$((signed + 1))
    else
      fail "${binary#"$folder/"}: its signature does not verify"; tail -5 "$work/verify.out" >&2
    fi
  done < <(find "$folder" -type f \( -name '*.exe' -o -name '*.dll' \) -print0 ; printf '%s\0' "$package")
  [[ $signed -eq 11 ]] || fail "$signed signatures verified, expected 11 (10 binaries and the package)"

  step "the installed tool exports a machine the user copied into the machine directory"
  machines="$roaming/Torla Pelora/Rigsmith"
  mkdir -p "$machines" "$roaming/Torla Pelora/MachineCfg" "$work/out"
  cp -r "$folder/Generic Machines/." "$machines/"
  wine_quiet "$work/export.out" "$folder/rigsmith.exe" export "$(windows_path "$machines/Generic 3-Axis Mill.mcfg")" \
    --bundle "$(windows_path "$work/out")\\Generic 3-Axis Mill.TorlaSimBundle" || { fail "rigsmith export exited $?"; cat "$work/export.out" >&2; }
  wine_quiet "$work/inspect.out" "$folder/rigsmith.exe" inspect "$(windows_path "$work/out/Generic 3-Axis Mill.TorlaSimBundle")" ||
    { fail "rigsmith inspect exited $? on the exported bundle"; cat "$work/inspect.out" >&2; }
  wine_quiet "$work/install.out" "$folder/rigsmith.exe" install "$(windows_path "$machines/Generic 2-Axis Lathe.mcfg")" ||
    { fail "rigsmith install exited $?"; cat "$work/install.out" >&2; }
  [[ -f "$roaming/Torla Pelora/MachineCfg/Generic 2-Axis Lathe/Generic 2-Axis Lathe.TorlaSim" ]] ||
    fail "the lathe is not in the simulator's machine folder"
  listing "$roaming/Torla Pelora" >"$work/user-data.before"

  step "running the package again repairs the installation"
  rm "$folder/rigsmith.exe" "$folder/Generic Machines/Generic 3-Axis Mill/vise.stl"
  wine reg delete "$install_key" /v Directory /f /reg:64 </dev/null >/dev/null 2>&1
  msi /i "$(windows_path "$package")" /qn || fail "msiexec /i of the installed package exited $?"
  expect_installed_release "$folder"
  [[ "$(install_directory)" == "$expected_directory" ]] || fail "after repair, Directory is '$(install_directory)'"
  [[ "$(installed_products)" == "Torla Rigsmith for Mastercam $version" ]] || fail "after repair: $(installed_products)"

  step "removal"
  msi /x "$(windows_path "$package")" /qn || fail "msiexec /x exited $?"
  expect_removed "$folder"
  [[ ! -e "$(dirname "$folder")" ]] || fail "removal left $(dirname "$folder")"
  listing "$roaming/Torla Pelora" >"$work/user-data.after"
  diff "$work/user-data.before" "$work/user-data.after" >&2 || fail "removal changed the user's machines"
  ;;

upgrade)
  step "an older package: one file it has that this version dropped, one file that changed since"
  old_stage="$work/old-stage"
  cp -r "$stage" "$old_stage"
  echo "retired" >"$old_stage/Generic Machines/Retired Machine.mcfg"
  echo '{"Outdated": true}' >"$old_stage/Generic Machines/Generic 3-Axis Mill/config.json"
  old_package="$work/TorlaRigsmith-0.9.0-x64.msi"
  "$source_dir/installer/build-msi" "$old_stage" 0.9.0 "$certificate" "$signing_key" "$old_package" ||
    { fail "cannot build the older package"; exit 1; }

  step "the older version, installed into a folder of the user's choice"
  custom_folder="$drive_c/Tools/Rigsmith"
  msi /i "$(windows_path "$old_package")" /qn 'INSTALLDIR=C:\Tools\Rigsmith\' || fail "msiexec /i of 0.9.0 exited $?"
  [[ -f "$custom_folder/Generic Machines/Retired Machine.mcfg" ]] || fail "0.9.0 is not in C:\\Tools\\Rigsmith"
  [[ "$(install_directory)" == 'C:\Tools\Rigsmith\' ]] || fail "Directory is '$(install_directory)' after INSTALLDIR"
  [[ "$(installed_products)" == "Torla Rigsmith for Mastercam 0.9.0" ]] || fail "registered: $(installed_products)"

  step "this version over it"
  msi /i "$(windows_path "$package")" /qn || { fail "the upgrade exited $?"; cat "$work/msiexec.log" >&2; }
  expect_installed_release "$custom_folder"
  [[ ! -e "$default_folder" ]] || fail "the upgrade installed into the default folder, not the one in use"
  [[ "$(install_directory)" == 'C:\Tools\Rigsmith\' ]] || fail "after the upgrade, Directory is '$(install_directory)'"
  [[ "$(installed_products)" == "Torla Rigsmith for Mastercam $version" ]] ||
    fail "after the upgrade, registered: $(installed_products)"

  step "the older version is refused over this one"
  msi /i "$(windows_path "$old_package")" /qn && fail "0.9.0 installed over $version"
  expect_installed_release "$custom_folder"
  [[ "$(installed_products)" == "Torla Rigsmith for Mastercam $version" ]] ||
    fail "after the refused downgrade, registered: $(installed_products)"

  step "removal"
  msi /x "$(windows_path "$package")" /qn || fail "msiexec /x exited $?"
  expect_removed "$custom_folder"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac

if ((failures)); then
  echo "$failures check(s) failed; the prefix is kept in $WINEPREFIX" >&2
  exit 1
fi
wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
rm -rf "$WINEPREFIX"
echo "all checks passed"

#!/usr/bin/env bash
# scripts/package as a person runs it, in a copy of the scripts whose build
# steps are stand-ins: what it says about a package that is not a release,
# and what --release refuses. Nothing is installed or built.
#
# package_script_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir="$1" work="$2"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }

rm -rf "$work"
root="$work/root"
mkdir -p "$root/scripts" "$root/build/windows" "$work/bin" "$work/inputs" "$work/tree"
cp "$source_dir/scripts/package" "$root/scripts/"
cp -r "$source_dir/scripts/lib" "$root/scripts/lib"
# Stand-ins for the steps that install and build: each only notes that it ran.
for stand_in in "$root/scripts/install-packages" "$root/scripts/build-mingw-deps" "$work/bin/cmake"; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n' "$(basename "$stand_in")" "$work/ran" >"$stand_in"
  chmod +x "$stand_in"
done
export PATH="$work/bin:$PATH"

# A configured tree whose package was built: its name and what it holds in
# place of release inputs are in the cache, as installer/CMakeLists.txt leaves them.
# tree NAME NOT_FOR_RELEASE
tree() {
  local package="$work/tree/$1"
  : >"$package"; : >"${package%.msi}-certificate.pem"; : >"${package%.msi}-binary-sizes.txt"
  {
    echo "RIGSMITH_PACKAGE:INTERNAL=$package"
    echo "RIGSMITH_PACKAGE_CERTIFICATE:INTERNAL=${package%.msi}-certificate.pem"
    echo "RIGSMITH_PACKAGE_NOT_FOR_RELEASE:INTERNAL=$2"
  } >"$root/build/windows/CMakeCache.txt"
  : >"$root/build/windows/build.ninja"
}
# run [ARGS...]: runs scripts/package from the inputs' folder; its output in $work/out and $work/err.
run() {
  rm -f "$work/ran"
  (cd "$work/inputs" && "$root/scripts/package" "$@" >"$work/out" 2>"$work/err")
}
built() { [[ -f "$work/ran" ]]; }
for input in FramewrightDll.dll cert.pem key.pem export-key.p8.der; do
  : >"$work/inputs/$input"
done
development="our stand-in editor, not the maker's FramewrightDll.dll (RIGSMITH_EDITOR_LIBRARY);this build tree's development export signing key, whose exports customers' simulators refuse (RIGSMITH_SIGNING_KEY)"

step "a package that is not a release says so on every run"
tree TorlaRigsmith-1.0.0-x64-standin-editor-development-keys.msi "$development"
for attempt in 1 2; do
  run; status=$?
  [[ $status -eq 0 ]] || fail "run $attempt exited $status: $(cat "$work/err")"
  grep -qxF "== NOT FOR RELEASE: TorlaRigsmith-1.0.0-x64-standin-editor-development-keys.msi holds" "$work/err" ||
    fail "run $attempt did not say that the package is not a release: $(cat "$work/err")"
  grep -qxF "  - our stand-in editor, not the maker's FramewrightDll.dll (RIGSMITH_EDITOR_LIBRARY)" "$work/err" ||
    fail "run $attempt did not name the stand-in editor"
  grep -qF "  - this build tree's development export signing key" "$work/err" || fail "run $attempt did not name the key"
  [[ -f "$root/build/package/TorlaRigsmith-1.0.0-x64-standin-editor-development-keys.msi" ]] ||
    fail "run $attempt wrote no package"
done

step "a release says nothing of the kind"
tree TorlaRigsmith-1.0.0-x64.msi ""
run || fail "the release run exited $?: $(cat "$work/err")"
grep -q "NOT FOR RELEASE" "$work/err" && fail "a release was called no release: $(cat "$work/err")"
grep -qF "package:     $root/build/package/TorlaRigsmith-1.0.0-x64.msi" "$work/out" || fail "no release written"

step "--release refuses, before anything is built, without its inputs"
run --release -DRIGSMITH_EDITOR_LIBRARY= -DRIGSMITH_CODE_SIGNING_CERTIFICATE= -DRIGSMITH_CODE_SIGNING_KEY= \
  -DRIGSMITH_SIGNING_KEY:FILEPATH=
status=$?
[[ $status -eq 2 ]] || fail "--release without inputs exited $status"
built && fail "--release without inputs built: $(cat "$work/ran")"
grep -qF "scripts/package --release: refused, nothing was built." "$work/err" || fail "no refusal: $(cat "$work/err")"
for input in RIGSMITH_EDITOR_LIBRARY RIGSMITH_CODE_SIGNING_CERTIFICATE RIGSMITH_CODE_SIGNING_KEY RIGSMITH_SIGNING_KEY; do
  grep -qE "^  $input: .*, not given$" "$work/err" || fail "the refusal does not name $input: $(cat "$work/err")"
done

step "--release names an input that names no file, taken from the folder it was run in"
run --release -DRIGSMITH_EDITOR_LIBRARY=missing/FramewrightDll.dll -DRIGSMITH_CODE_SIGNING_CERTIFICATE=cert.pem \
  -DRIGSMITH_CODE_SIGNING_KEY=key.pem -DRIGSMITH_SIGNING_KEY="$work/inputs/export-key.p8.der"
status=$?
[[ $status -eq 2 ]] || fail "--release with a missing editor library exited $status"
built && fail "--release with a missing editor library built"
[[ "$(grep -c '^  RIGSMITH_' "$work/err")" -eq 1 ]] || fail "more than the editor library named: $(cat "$work/err")"
grep -qxF "  RIGSMITH_EDITOR_LIBRARY: the maker's editor library FramewrightDll.dll: there is no file $work/inputs/missing/FramewrightDll.dll" \
  "$work/err" || fail "the missing editor library is not named by its full path: $(cat "$work/err")"

step "--release with every input builds, and refuses a tree whose package is still no release"
tree TorlaRigsmith-1.0.0-x64-development-keys.msi "$development"
rm -rf "$root/build/package"
run --release -DRIGSMITH_EDITOR_LIBRARY=FramewrightDll.dll -DRIGSMITH_CODE_SIGNING_CERTIFICATE=cert.pem \
  -DRIGSMITH_CODE_SIGNING_KEY=key.pem -DRIGSMITH_SIGNING_KEY=export-key.p8.der
status=$?
[[ $status -eq 1 ]] || fail "--release on a tree without a release package exited $status"
built || fail "--release with every input did not build"
grep -qF -- "-DRIGSMITH_EDITOR_LIBRARY=$work/inputs/FramewrightDll.dll" "$work/ran" ||
  fail "the inputs did not reach CMake with their full paths: $(cat "$work/ran")"
grep -qF "is no release; nothing was written" "$work/err" || fail "no refusal: $(cat "$work/err")"
[[ ! -e "$root/build/package" ]] || fail "--release wrote a package that is no release"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$work"
echo "all checks passed"

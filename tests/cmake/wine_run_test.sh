#!/usr/bin/env bash
# cmake/wine-run with a stand-in for wine: which runs that fail before
# printing anything are run once more (a GoogleTest program that never reached
# its framework), which are not (the console tool, any other program, any run
# that printed), and that every such run is listed.
#
# wine_run_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir="$1" work="$2"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work/bin" "$work/prefix"
# A prefix that counts as made: wine-prefix-init leaves it alone.
touch "$work/prefix/.rigsmith-ready" "$work/prefix/.rigsmith-unmanaged"
# The stand-in takes its behaviour from FAKE_WINE, one word per run in order:
# "silent" fails with nothing printed, "loud" fails with a message, "ok" prints and succeeds.
cat >"$work/bin/wine" <<'STAND_IN'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_WINE_RUNS"
runs=$(wc -l <"$FAKE_WINE_RUNS")
read -ra plan <<<"$FAKE_WINE"
case "${plan[$((runs - 1))]:-ok}" in
  silent) exit 3 ;;
  loud) echo "crashed" >&2; exit 4 ;;
  *) echo "[==========] 1 test ran"; exit 0 ;;
esac
STAND_IN
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH"

# check NAME PLAN EXPECTED_STATUS EXPECTED_RUNS EXPECTED_LISTED PROGRAM ARGS...
check() {
  local name="$1" plan="$2" expected_status="$3" expected_runs="$4" expected_listed="$5"
  shift 5
  export FAKE_WINE="$plan" FAKE_WINE_RUNS="$work/runs"
  rm -f "$work/runs" "$work/prefix.silent-failures"
  "$source_dir/cmake/wine-run" "$work/prefix" "$@" >/dev/null 2>&1
  local status=$?
  local runs listed
  runs=$(wc -l <"$work/runs")
  listed=$(cat "$work/prefix.silent-failures" 2>/dev/null | wc -l)
  [[ $status -eq $expected_status ]] || fail "$name: exit code $status, expected $expected_status"
  [[ $runs -eq $expected_runs ]] || fail "$name: $runs runs, expected $expected_runs"
  [[ $listed -eq $expected_listed ]] || fail "$name: $listed runs listed, expected $expected_listed"
}

check "a test program that failed before its framework started runs once more" \
  "silent ok" 0 2 1 tests/channel_test.exe --gtest_filter=Channel.Name --gtest_also_run_disabled_tests
grep -q "channel_test.exe ended with exit code 3 before printing anything, before its test framework started; run once more" \
  "$work/prefix.silent-failures" || fail "the listing does not say that the test program was run once more"
check "the listing of a test program's tests too" "silent ok" 0 2 1 tests/channel_test.exe --gtest_list_tests
check "a test program that fails in silence twice fails" "silent silent" 3 2 1 tests/channel_test.exe --gtest_filter=X
check "a test program that printed its failure is not run again" "loud ok" 4 1 0 tests/channel_test.exe --gtest_filter=X
check "the console tool's silent failure stands" "silent ok" 3 1 1 dist/rigsmith.exe export machine.mcfg --bundle out
grep -q "rigsmith.exe ended with exit code 3 before printing anything; its failure stands: dist/rigsmith.exe export" \
  "$work/prefix.silent-failures" || fail "the listing does not say that the console tool's failure stands"
check "so does the console tool's even with a test's options" "silent ok" 3 1 1 dist/rigsmith.exe --gtest_filter=X
check "so does any other program's" "silent ok" 3 1 1 tests/parallel_archive_samples.exe --write samples
check "a run that succeeds is not listed" "ok" 0 1 0 tests/channel_test.exe --gtest_filter=X

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$work"
echo "all checks passed"

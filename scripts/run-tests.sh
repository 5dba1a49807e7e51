#!/usr/bin/env bash
# Runs every ctest label whose needs are present: unit and gui always, x11
# under a private Xvfb, interop when Node.js is there, and the benchmarks from
# the optimised build, then the threaded code's tests again under
# ThreadSanitizer. Keychain tests get a private D-Bus session with an
# unlocked gnome-keyring. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# Other build folders can be tested too: VANTLE_TEST_BUILD_DIR, VANTLE_BENCH_BUILD_DIR
# (empty skips the benchmarks).
test_dir=${VANTLE_TEST_BUILD_DIR:-build/debug}
bench_dir=${VANTLE_BENCH_BUILD_DIR-build/release}
exclude=()

if [ -z "${VANTLE_IN_SESSION:-}" ] && command -v dbus-run-session >/dev/null 2>&1; then
  export VANTLE_IN_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

keyring_dir=""
if command -v gnome-keyring-daemon >/dev/null 2>&1 && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # A throwaway login keyring in a private folder, made and unlocked with a
  # throwaway password (an empty one makes gnome-keyring ask through a prompt,
  # which fails without a display). The user's own keyrings are not touched.
  keyring_dir=$(mktemp -d)
  eval "$(printf 'vantle-test' | XDG_DATA_HOME="$keyring_dir" XDG_RUNTIME_DIR="$keyring_dir" \
    gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi

xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$keyring_dir" ] && rm -rf "$keyring_dir" || true
}
trap cleanup EXIT
if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      # -noreset: by default the server resets whenever its last client
      # leaves, and a test program connecting during that reset is refused.
      Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
else
  exclude+=(x11)
fi
command -v node >/dev/null 2>&1 || exclude+=(interop)

# Real peers for the interop tests: one npm project per folder under
# tests/interop, each with its committed lock file.
if command -v npm >/dev/null 2>&1; then
  for lock in tests/interop/*/package-lock.json; do
    [ -f "$lock" ] || continue
    dir=$(dirname "$lock")
    if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error && touch node_modules)
    fi
  done
fi

# Each run's screenshots start afresh, so the gallery check below sees only
# pictures of this run.
rm -rf build/screenshots

exclude_regex="bench"
for l in "${exclude[@]}"; do exclude_regex="$exclude_regex|$l"; done
[ ${#exclude[@]} -gt 0 ] && echo "Skipping labels without their needs here: ${exclude[*]}"

status=0
if [ -n "$bench_dir" ]; then
  echo "Benchmarks (reports: each prints its ratio against a baseline measured in the same run):"
  ctest --test-dir "$bench_dir" -L '^bench$' --output-on-failure -V > "$bench_dir/bench.log" 2>&1 || status=1
  grep -E '^[0-9]+: ' "$bench_dir/bench.log" | sed -E 's/^[0-9]+: //' | grep -vE '^(Test command|Working Directory|Environment variables|Test timeout|-+$)' || true
  [ $status -eq 0 ] || { echo "A benchmark failed to run:"; tail -n 40 "$bench_dir/bench.log"; }
  echo
fi
ctest --test-dir "$test_dir" -j "$jobs" --output-on-failure -LE "^($exclude_regex)\$" || status=1
scripts/check-screenshots.sh build/screenshots || status=1

# The race detector's build of the threaded code's tests (database, store,
# MCP server and tools, vault, editor session), built and run here after the
# other tests. VANTLE_TSAN_BUILD_DIR names another folder to test (only
# build/tsan is built here); empty skips it. Any report of the detector fails
# the run. Its programs run many times slower, so a test that failed without
# any report (a time limit missed) is run once more, and fails the run only if
# it fails again; the same tests' timings are held without a second chance in
# the checked build above.
tsan_dir=${VANTLE_TSAN_BUILD_DIR-build/tsan}
if [ -n "$tsan_dir" ]; then
  echo "ThreadSanitizer build of the threaded code's tests:"
  tsan_built=1
  if [ "$tsan_dir" = build/tsan ]; then
    [ -f build/tsan/build.ninja ] || cmake --preset tsan >/dev/null
    cmake --build --preset tsan || { status=1; tsan_built=0; }
  fi
  if [ $tsan_built -eq 1 ]; then
    tsan_log="$tsan_dir/race-tests.log"
    if ! ctest --test-dir "$tsan_dir" -j "$jobs" --output-on-failure -LE "^($exclude_regex)\$" 2>&1 | tee "$tsan_log"; then
      if grep -q "WARNING: ThreadSanitizer" "$tsan_log"; then
        echo "The race detector reported (above)."
        status=1
      else
        echo "Failed under the race detector without a report; once more:"
        ctest --test-dir "$tsan_dir" --rerun-failed --output-on-failure 2>&1 | tee -a "$tsan_log" || status=1
        grep -q "WARNING: ThreadSanitizer" "$tsan_log" && status=1
      fi
    fi
  fi
fi
exit $status

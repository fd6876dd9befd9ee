#!/usr/bin/env bash
# 100,000 worker_call("w";"Add";$i) to one worker, summed in an interprocess variable, against
# two threads of a C++ program handing 100,000 numbers through a mutex and a condition
# variable. qzlang's start (an empty method's run) is taken off. The caller waits for the sum and
# for the worker's end by yielding (a delay of 0 ticks) rather than by delays: any delay lasts at
# least a tick (16.7 ms), and two of them would be a third of the time. Target: within 2x.
#   bench/worker_calls.sh [QZLANG]      (default: build/tools/qzlang; qzapp beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
QZAPP="$(dirname "$QZLANG")/qzapp"
CALLS="${CALLS:-100000}"
RUNS="${RUNS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src"
cp -r "$ROOT/examples/shop/." "$WORK/src/"
echo '<>sum:=<>sum+$1' > "$WORK/src/methods/Add.qzm"
cat > "$WORK/src/methods/Calls.qzm" <<QZM
<>sum:=0
For (\$i;1;$CALLS)
worker_call("w";"Add";\$i)
End for
While (<>sum<($CALLS*($CALLS+1)/2))
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum))
worker_kill("w")
While (process_find_by_name("w")#0)
process_delay(process_current;0)
End while
QZM
echo 'event_log_write(1;"empty")' > "$WORK/src/methods/Empty.qzm"
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
STRUCTURE="$WORK/out/Shop.qzbase/Shop.QzB"

cat > "$WORK/handoff.cpp" <<'CPP'
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
int main(int argc, char** argv)
{
	const long calls = std::atol(argv[1]);
	std::mutex mutex;
	std::condition_variable ready;
	std::deque<long> queue;
	long sum = 0;
	auto start = std::chrono::steady_clock::now();
	std::thread worker([&] {
		for (long got = 0; got < calls; ++got) {
			std::unique_lock<std::mutex> lock(mutex);
			ready.wait(lock, [&] { return !queue.empty(); });
			sum += queue.front();
			queue.pop_front();
		}
	});
	for (long i = 1; i <= calls; ++i) {
		std::lock_guard<std::mutex> lock(mutex);
		queue.push_back(i);
		ready.notify_one();
	}
	worker.join();
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	std::printf("%ld %.6f\n", sum, seconds);
	return sum == calls * (calls + 1) / 2 ? 0 : 1;
}
CPP
c++ -O2 -std=c++20 -pthread -o "$WORK/handoff" "$WORK/handoff.cpp"

now() { date +%s.%N; }
best() { sort -g | head -1; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

qz_times=() empty_times=() cpp_times=()
for ((r = 1; r <= RUNS; r++)); do
  t0=$(now); said=$("$QZLANG" run --structure "$STRUCTURE" Calls 2>&1 | sed -n 1p); t1=$(now)
  [ "$said" = "$((CALLS * (CALLS + 1) / 2))" ] || { echo "FAIL: the worker summed '$said'"; exit 1; }
  qz_times+=("$(calc "$t1 - $t0")")
  t0=$(now); "$QZLANG" run --structure "$STRUCTURE" Empty >/dev/null 2>&1; t1=$(now)
  empty_times+=("$(calc "$t1 - $t0")")
  cpp_times+=("$("$WORK/handoff" "$CALLS" | cut -d' ' -f2)")
done
qz=$(printf '%s\n' "${qz_times[@]}" | best)
empty=$(printf '%s\n' "${empty_times[@]}" | best)
cpp=$(printf '%s\n' "${cpp_times[@]}" | best)
calls=$(calc "$qz - $empty")
printf 'worker_call x %d: %.3f s (run %.3f s, start %.3f s); mutex+condition variable: %.3f s; ratio %.2f (target <= 2)\n' \
  "$CALLS" "$calls" "$qz" "$empty" "$cpp" "$(calc "$calls / $cpp")"

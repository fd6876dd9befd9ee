#!/usr/bin/env bash
# 100,000 worker_call("w";"Add";$i) to one worker, summed in an interprocess variable, against
# two threads of a C++ program handing 100,000 numbers through a mutex and a condition
# variable. Each side is timed inside its own run, so neither process's start counts: the peer
# from before its thread starts to after it is joined; qzlang from a line the method prints just
# before its first call (which starts the worker) to a line it prints once the worker has summed
# every call and is gone, each line stamped with a monotonic clock as it comes out of the pipe.
# The caller waits for the sum and for the worker's end by yielding (a delay of 0 ticks) rather
# than by delays: any delay lasts at least a tick (16.7 ms). The least of RUNS runs of each side,
# taken in turn. Target: within 2x.
#   bench/worker_calls.sh [QZLANG]      (default: build/tools/qzlang; qzapp beside it)
#   CALLS=1000000 RUNS=9 bench/worker_calls.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
QZAPP="$(dirname "$QZLANG")/qzapp"
CALLS="${CALLS:-100000}"
RUNS="${RUNS:-7}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src"
cp -r "$ROOT/examples/shop/." "$WORK/src/"
echo '<>sum:=<>sum+$1' > "$WORK/src/methods/Add.qzm"
cat > "$WORK/src/methods/Calls.qzm" <<QZM
<>sum:=0
event_log_write(1;"start")
For (\$i;1;$CALLS)
worker_call("w";"Add";\$i)
End for
While (<>sum<($CALLS*($CALLS+1)/2))
process_delay(process_current;0)
End while
worker_kill("w")
While (process_find_by_name("w")#0)
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum))
QZM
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

# stamp CMD...: runs CMD with its standard output and error into a pipe and prints each line
# it writes, as it comes, after the monotonic time (seconds) it came at and the number of the
# read that brought it. The reader asks to run as a real-time thread (CMD does not), so that it
# wakes as soon as a line is written even on a loaded machine: a reader woken late would stamp
# the first line late and make the run look shorter.
cat > "$WORK/stamp.cpp" <<'CPP'
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv)
{
	int pipeEnds[2];
	if (argc < 2 || pipe(pipeEnds) != 0)
		return 2;
	sched_param priority{};
	priority.sched_priority = 1;
	if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) != 0)
		std::fprintf(stderr, "stamp: not a real-time reader; its stamps may lag on a loaded machine\n");
	pid_t child = fork();
	if (child == 0) {
		dup2(pipeEnds[1], 1);
		dup2(pipeEnds[1], 2);
		close(pipeEnds[0]);
		close(pipeEnds[1]);
		execv(argv[1], argv + 1);
		_exit(127);
	}
	close(pipeEnds[1]);
	std::string pending;
	char buffer[4096];
	ssize_t got;
	for (int reads = 1; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0; ++reads) {
		double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
		pending.append(buffer, size_t(got));
		for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
			std::printf("%.6f %d %s\n", now, reads, pending.substr(0, end).c_str());
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
CPP
c++ -O2 -std=c++20 -o "$WORK/stamp" "$WORK/stamp.cpp"

best() { sort -g | head -1; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

expected=$((CALLS * (CALLS + 1) / 2))
qz_times=() cpp_times=()
for ((r = 1; r <= RUNS; r++)); do
  # A run whose two lines came in one read was not stamped as it went (the reader woke late):
  # it is run again, up to 5 times.
  for ((try = 1; ; try++)); do
    "$WORK/stamp" "$QZLANG" run --structure "$STRUCTURE" Calls > "$WORK/lines"
    read -r t0 read0 first < <(sed -n 1p "$WORK/lines")
    read -r t1 read1 said < <(sed -n 2p "$WORK/lines")
    [ "$first" = start ] && [ "$said" = "$expected" ] || { echo "FAIL: the run printed:"; cat "$WORK/lines"; exit 1; }
    [ "$read0" = "$read1" ] || break
    ((try < 5)) || { echo "FAIL: the reader took both lines at once in 5 runs running"; exit 1; }
  done
  qz_times+=("$(calc "$t1 - $t0")")
  cpp_times+=("$("$WORK/handoff" "$CALLS" | cut -d' ' -f2)")
done
qz=$(printf '%s\n' "${qz_times[@]}" | best)
cpp=$(printf '%s\n' "${cpp_times[@]}" | best)
printf 'worker_call x %d: %.4f s (runs %s); mutex+condition variable: %.4f s (runs %s); ratio %.2f (target <= 2)\n' \
  "$CALLS" "$qz" "$(printf '%s\n' "${qz_times[@]}" | awk '{printf "%s%.4f", (NR > 1 ? " " : ""), $1}')" \
  "$cpp" "$(printf '%s\n' "${cpp_times[@]}" | awk '{printf "%s%.4f", (NR > 1 ? " " : ""), $1}')" "$(calc "$qz / $cpp")"

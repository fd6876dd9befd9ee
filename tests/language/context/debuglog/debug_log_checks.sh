#!/usr/bin/env bash
# The debug log as a user turns it on: a start-up method sets database parameter 34 to 8,
# calls a method that calls one command, reads the parameter back, sets it to 0 and calls the
# method again. The Logs folder beside the structure holds one owner-only QzDebugLog file
# whose lines show the method's start, its command's line (one level deeper) and its end, and
# nothing of the second call.
# usage: debug_log_checks.sh QZ QZAPP FIXTURE_DIR
set -euo pipefail
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cp -r "$FIXTURE" src
cat >src/methods/Greet.qzm <<'QZM'
// Calls one command
$t:=text_length("abc")
QZM
cat >src/database/onStartup.qzm <<'QZM'
database_parameter_set(34;8)
Greet
event_log_write(1;"flags "+value_to_text(database_parameter_get(34)))
event_log_write(1;application_file_path(12))
database_parameter_set(34;0)
Greet
event_log_write(1;"flags "+value_to_text(database_parameter_get(34)))
event_log_write(1;"off ["+application_file_path(12)+"]")
QZM
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
timeout 60 "$QZ" out/Entries.qzbase >run.out 2>run.err || fail "the run: $(cat run.err)"

logs=(out/Entries.qzbase/Logs/QzDebugLog*)
[ "${#logs[@]}" -eq 1 ] && [ -f "${logs[0]}" ] || fail "the log files: ${logs[*]}"
log="${logs[0]}"
# application_file_path(12) names the log's current file while it is on.
[ "$(cat run.out)" = "$(printf 'flags 8\n%s\nflags 0\noff []' "$(realpath "$log")")" ] || fail "parameter 34 and the log's path read back: $(cat run.out)"
[ "$(stat -c '%a' "$log")" = "600" ] || fail "the log's mode is $(stat -c '%a' "$log")"
said="$(sed -n 's/^[0-9]*\t[0-9]* p=[0-9-]* puid=[0-9]*\t//p' "$log" | sed 's/\. .*//; s/\. < ms$//')"
expected="$(printf '%s\n' '(0)  meth: Greet' '(1)  cmd: text_length' '(0)  end_meth: Greet')"
[ "$(printf '%s\n' "$said" | head -n 3)" = "$expected" ] || fail "the method's lines: $(cat "$log")"
[ "$(grep -c 'meth: Greet' "$log")" = "2" ] || fail "the second call was logged: $(cat "$log")"
head -n 1 "$log" | grep -q '^-- Startup on: ' || fail "no start-up line: $(head -n 1 "$log")"

# Parameter 80 keeps the commands logged: text_length (16) left out, then every one again;
# read back as text. Flag 4 writes tab-separated lines; flag 2 the parameters.
rm -rf out/Entries.qzbase/Logs
cat >src/database/onStartup.qzm <<'QZM'
database_parameter_set(34;8+4+2)
database_parameter_set(80;"12;7")
$r:=database_parameter_get(80;$t)
event_log_write(1;"logged "+$t)
Greet
database_parameter_set(80;"all")
$r:=database_parameter_get(80;$t)
event_log_write(1;"logged "+$t)
Greet
database_parameter_set(34;0)
QZM
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
timeout 60 "$QZ" out/Entries.qzbase >run.out 2>run.err || fail "the second run: $(cat run.err)"
[ "$(cat run.out)" = "$(printf 'logged 7;12\nlogged all')" ] || fail "parameter 80 read back: $(cat run.out)"
log="$(cat out/Entries.qzbase/Logs/QzDebugLog*)"
starts="$(awk -F'\t' 'NF >= 9 && $8 == 1 && $6 == 16 { print $7 }' <<<"$log")"
[ "$starts" = "abc" ] || fail "text_length logged (tabbed): $starts in $log"
[ "$(awk -F'\t' 'NF >= 9 && $8 == 2 { print $6 }' <<<"$log" | sort -u)" = "Greet" ] || fail "the methods logged (tabbed): $log"

# Flag 2 never writes the value of a variable whose name holds "password", passed to a
# built-in command alone on its line, inside an expression's call or with other arguments,
# nor a value made from it (an expression, a nested call's result, a copy in another
# variable, a method's parameter given it, in any case); it writes a method's parameters.
rm -rf out/Entries.qzbase/Logs
cat >src/methods/Secret.qzm <<'QZM'
$password:="hunter2"
$n:=text_length($password)
$t:=text_substring($password;2;3)
text_length($password)
$seen:="visible"
$n:=$n+text_length($seen)
$n:=text_length($password+"x")
$n:=text_length(text_uppercase($password))
$u:=text_uppercase($password)
$n:=text_length("<"+$u+">")
Check($password)
Check("<"+<>adminPassword+">")
QZM
cat >src/methods/Check.qzm <<'QZM'
$n:=text_length($1)
$n:=text_length("["+$1+"]")
QZM
cat >src/methods/Pair.qzm <<'QZM'
$0:=$1+value_to_text($2)
QZM
cat >src/database/onStartup.qzm <<'QZM'
<>adminPassword:="hunter2"
database_parameter_set(34;2)
Secret
Secret
$r:=Pair("abc";3)
$password:="hunter2"
$r:=Pair($password;3)
database_parameter_set(34;0)
QZM
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
timeout 60 "$QZ" out/Entries.qzbase >run.out 2>run.err || fail "the third run: $(cat run.err)"
log="$(cat out/Entries.qzbase/Logs/QzDebugLog*)"
grep -qi 'hunter2' <<<"$log" && fail "a secret value in the log: $log"
# Nine calls of text_length given a secret or a value made from one in each run of Secret.
[ "$(grep -c ' cmd: text_length(\*\*\*)' <<<"$log")" = "18" ] || fail "text_length of a secret not shown as ***: $log"
grep -q 'cmd: text_uppercase(\*\*\*)' <<<"$log" || fail "text_uppercase of a secret: $log"
[ "$(grep -c ' meth: Check(\*\*\*)$' <<<"$log")" = "4" ] || fail "a method given a secret or a value made from one: $log"
grep -q 'cmd: text_substring(\*\*\*;2;3)' <<<"$log" || fail "text_substring of a secret: $log"
grep -q 'cmd: text_length(visible)' <<<"$log" || fail "another variable's value: $log"
# A method's parameters are shown from $1 on, one read from a secret variable as ***.
grep -q ' meth: Pair(abc;3)$' <<<"$log" || fail "the method's parameters: $log"
grep -q ' meth: Pair(\*\*\*;3)$' <<<"$log" || fail "a method's secret parameter: $log"

[ "$failures" -eq 0 ] || exit 1
echo "debug log: all checks passed"

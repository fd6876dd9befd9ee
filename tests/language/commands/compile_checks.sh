#!/usr/bin/env bash
# "_Qz Compile" as a user runs it from a start-up method: a method calling a method that does
# not exist is an error of its line, written beside the structure as NAME_errors.xml (one
# Error, the method's name escaped) and into the errors collection; a sound application
# compiles true and leaves no file; a path that opens nothing gives the one error record.
# usage: compile_checks.sh QZ QZAPP FIXTURE_DIR
set -euo pipefail
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

run() { # source folder [qzapp option]: builds and runs it, the event log's lines on stdout
  rm -rf out
  "$QZAPP" build ${2:+"$2"} "$1" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)" >&2; exit 1; }
  timeout 60 "$QZ" out/Entries.qzbase 2>run.err || fail "the run: $(cat run.err)"
}

cp -r "$FIXTURE" sound
cat >sound/database/onStartup.qzm <<'QZM'
$errors:=json_text_to_value("[]")
$ok:=_Qz Compile(json_text_to_value("{}"); $errors)
event_log_write(1;value_to_text($ok)+" "+json_text_from_value($errors))
$ok:=_Qz Compile("nothing/here.QzB"; json_text_to_value("{}"); $errors)
event_log_write(1;value_to_text($ok)+" "+json_text_from_value($errors))
QZM
said="$(run sound)"
[ "$(sed -n 1p <<<"$said")" = "True []" ] || fail "a sound application: $said"
[ ! -e out/Entries.qzbase/Entries_errors.xml ] || fail "a sound application left $(cat out/Entries.qzbase/Entries_errors.xml)"
[ "$(sed -n 2p <<<"$said")" = "False [{\"message\":\"Can't open database to compile.\",\"isError\":true}]" ] || fail "a path that opens nothing: $said"

cp -r "$FIXTURE" broken
printf '%s\n' '// Calls what does not exist' '$x:=1' 'NoSuchMethodAnywhere(1)' >"broken/methods/a&b<c.qzm"
cat >broken/database/onStartup.qzm <<'QZM'
$errors:=json_text_to_value("[]")
$ok:=_Qz Compile(json_text_to_value("{}"); $errors)
event_log_write(1;value_to_text($ok)+" "+json_text_from_value($errors))
QZM
said="$(run broken --keep-going)"
file=out/Entries.qzbase/Entries_errors.xml
[ -f "$file" ] || fail "no error list file: $said"
if [ -f "$file" ]; then
  xmllint --noout "$file" || fail "the file is not well-formed: $(cat "$file")"
  [ "$(xmllint --xpath 'count(//Error)' "$file")" = "1" ] || fail "errors in the file: $(cat "$file")"
  [ "$(xmllint --xpath 'string(//Method/@name)' "$file")" = "a&b<c" ] || fail "the method's name: $(cat "$file")"
  [ "$(xmllint --xpath 'string(//Error/@line)' "$file")" = "3" ] || fail "the error's line: $(cat "$file")"
fi
case "$said" in
  "False [{\"name\":\"a&b<c\",\"message\":"*"\"line\":3,\"isError\":true}]") ;;
  *) fail "the errors collection: $said" ;;
esac

# Another structure named by its path is opened as a library and compiled: its errors, not
# those of the application that asks.
cp -r out/Entries.qzbase other.qzbase
cat >sound/database/onStartup.qzm <<QZM
\$errors:=json_text_to_value("[]")
\$ok:=_Qz Compile("$WORK/other.qzbase/Entries.QzB"; json_text_to_value("{}"); \$errors)
event_log_write(1;value_to_text(\$ok)+" "+json_text_from_value(\$errors))
QZM
said="$(run sound)"
case "$said" in
  "False [{\"name\":\"a&b<c\",\"message\":"*"\"line\":3,\"isError\":true}]") ;;
  *) fail "another structure's errors: $said" ;;
esac
[ -f other.qzbase/Entries_errors.xml ] || fail "no error list beside the other structure"
[ ! -e out/Entries.qzbase/Entries_errors.xml ] || fail "the application's own folder got the other's list"

[ "$failures" -eq 0 ] || exit 1
echo "compile: all checks passed"

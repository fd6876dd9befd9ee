#!/usr/bin/env bash
# 1,000 sequential calls of page script on the JSON road (window.webkit.messageHandlers.qz
# posts of {"method": "Add", "parameters": [i, 1]}, each awaited) from a page in a web area of
# qz on the integrated engine, under its own Xvfb, against a plain C WebKitGTK program whose
# script message handler answers the same sums (target: within 2x per call). The page times the
# calls itself (after 20 to warm up) and reports to the local HTTP server both pages come from.
#   bench/web_area_bridge.sh            (BUILD_DIR: build/, with qz and qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="$BUILD/src/qz"
QZAPP="$BUILD/tools/qzapp"
XVFB_RUN="$ROOT/tests/support/qz_xvfb_run"
WORK="$(mktemp -d)"
SERVER=""
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$WORK/www"
cat > "$WORK/www/calls.html" <<'PAGE'
<html><body><script>
async function run() {
  const post = message => window.webkit.messageHandlers.qz.postMessage(message);
  for (let i = 0; i < 20; ++i)
    await post({method: "Add", parameters: [i, 1]});
  const start = performance.now();
  let sum = 0;
  for (let i = 0; i < 1000; ++i)
    sum += await post({method: "Add", parameters: [i, 1]});
  fetch("/done?ms=" + (performance.now() - start).toFixed(1) + "&sum=" + sum);
}
run();
</script></body></html>
PAGE
(cd "$WORK/www" && exec python3 -m http.server "$PORT" --bind 127.0.0.1 > "$WORK/server.log" 2>&1) &
SERVER=$!

# The plain program: a view in a window, the handler answering parameters[0] + parameters[1].
cat > "$WORK/reference.c" <<'C'
#include <webkit2/webkit2.h>
static gboolean on_message(WebKitUserContentManager* m, JSCValue* v, WebKitScriptMessageReply* r, gpointer d)
{
	JSCValue* p = jsc_value_object_get_property(v, "parameters");
	JSCValue* a = jsc_value_object_get_property_at_index(p, 0);
	JSCValue* b = jsc_value_object_get_property_at_index(p, 1);
	JSCValue* sum = jsc_value_new_number(jsc_value_get_context(v), jsc_value_to_double(a) + jsc_value_to_double(b));
	webkit_script_message_reply_return_value(r, sum);
	g_object_unref(sum); g_object_unref(a); g_object_unref(b); g_object_unref(p);
	return TRUE;
}
int main(int argc, char** argv)
{
	gtk_init(&argc, &argv);
	WebKitUserContentManager* content = webkit_user_content_manager_new();
	webkit_user_content_manager_register_script_message_handler_with_reply(content, "qz", NULL);
	g_signal_connect(content, "script-message-with-reply-received::qz", G_CALLBACK(on_message), NULL);
	GtkWidget* window = gtk_offscreen_window_new();
	GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
	gtk_container_add(GTK_CONTAINER(window), view);
	gtk_widget_show_all(window);
	webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
	gtk_main();
	return 0;
}
C
gcc -O2 "$WORK/reference.c" -o "$WORK/reference" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)

# The application: its form's area opens the page; the origin is allowed; Add answers.
cp -r "$ROOT/tests/fixtures/formweb/app" "$WORK/src"
mkdir -p "$WORK/src/database"
echo '$p:=process_start("Show_web";0;"Web")' > "$WORK/src/database/onStartup.qzm"
printf 'vURL:="http://127.0.0.1:%s/calls.html"\n$w:=form_window_open("Forms/Web.json";1)\nform_dialog_show("Forms/Web.json")\n' "$PORT" > "$WORK/src/methods/Show_web.qzm"
printf '$0:=$1+$2\n' > "$WORK/src/methods/Add.qzm"
printf '<preferences><com.qz><web_area bridge_origins="http://127.0.0.1:%s"/></com.qz></preferences>\n' "$PORT" > "$WORK/src/settings.QzSettings"
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null

# One timed run: the program in the background until the page reports; its milliseconds.
timed() { # label, command...
  local label="$1"; shift
  local before
  before=$(grep -c "GET /done" "$WORK/server.log" || true)
  "$@" > "$WORK/$label.out" 2>&1 &
  local pid=$!
  for _ in $(seq 1200); do
    [ "$(grep -c "GET /done" "$WORK/server.log" || true)" -gt "$before" ] && break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep "GET /done" "$WORK/server.log" | tail -1 | sed -E 's/.*ms=([0-9.]+)&sum=([0-9]+).*/\1 \2/'
}

run_both() {
  mkdir -m 700 -p "$WORK/runtime"
  for round in 1 2 3; do
    echo "qz $(XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" QZ_WEBENGINE=webkit QZ_CONTROL="$WORK/c$round.sock" timed qz "$QZ" "$WORK/out/Webs.qzbase")"
    echo "reference $(WEBKIT_DISABLE_COMPOSITING_MODE=1 timed reference "$WORK/reference" "http://127.0.0.1:$PORT/calls.html")"
  done
}
export -f timed run_both
export WORK QZ PORT
"$XVFB_RUN" "-screen 0 1280x1024x24" bash -c run_both > "$WORK/times.txt"
# The best of three runs of each; the sum checks that every call was answered (500,500).
awk '
  $1 == "qz" && $3 == 500500 && (qz == "" || $2 < qz) { qz = $2 }
  $1 == "reference" && $3 == 500500 && (ref == "" || $2 < ref) { ref = $2 }
  END {
    if (qz == "" || ref == "") { print "web area bridge: a run did not answer every call"; exit 1 }
    r = qz / ref
    printf "1,000 JSON-road calls   qz %8.1f ms (%.3f ms a call)  WebKitGTK program %8.1f ms (%.3f ms a call)  ratio %.2f (target 2.0) %s\n", qz, qz / 1000, ref, ref / 1000, r, (r <= 2 ? "ok" : "SLOWER") }' "$WORK/times.txt" || { cat "$WORK/times.txt"; exit 1; }

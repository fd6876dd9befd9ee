#!/usr/bin/env python3
"""REST calls against the same method's work through /qzaction/, one run:
2,000 POSTs of /rest/$method/Small (a small object as {"result": ...}) over 8 keep-alive
connections, against 2,000 GETs of /qzaction/SmallText (the same object's JSON text sent by
the method) over 8 keep-alive connections. Target: REST within 1.3x.
  bench/rest_calls.py [QZAPP]     (default: build/tools/qzapp)"""
import http.client
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QZAPP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tools", "qzapp")
CONNECTIONS, TOTAL = 8, 2000


def make_site(folder):
    os.makedirs(os.path.join(folder, "methods"))
    with open(os.path.join(folder, "structure.xml"), "w") as f:
        f.write('<base name="Bench" uuid="1A0C3E1D2B7F4E8A9C6D1E2F3A4B5C6D">\n'
                '  <method name="Small" scope="table"/>\n'
                '  <method name="SmallText" published_web="true"/>\n</base>\n')
    body = 'object_create("id";42;"name";"small";"ok";boolean_true)'
    with open(os.path.join(folder, "methods", "Small.qzm"), "w") as f:
        f.write("// A small object\n$0:=" + body + "\n")
    with open(os.path.join(folder, "methods", "SmallText.qzm"), "w") as f:
        f.write("// A small object's JSON text\nweb_text_send(json_text_from_value(" + body + "))\n")


def run(port, method, path, body):
    def worker(count, failures):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        for _ in range(count):
            conn.request(method, path, body=body, headers={"Content-Type": "application/json"})
            answer = conn.getresponse()
            answer.read()
            if answer.status != 200:
                failures.append(answer.status)
        conn.close()
    failures = []
    threads = [threading.Thread(target=worker, args=(TOTAL // CONNECTIONS, failures)) for _ in range(CONNECTIONS)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.perf_counter() - start
    if failures:
        sys.exit(f"{path}: {len(failures)} answers were not 200 ({failures[0]})")
    return elapsed


def main():
    with tempfile.TemporaryDirectory() as work:
        make_site(os.path.join(work, "src"))
        subprocess.run([QZAPP, "build", os.path.join(work, "src"), os.path.join(work, "out")], check=True, stdout=subprocess.DEVNULL)
        server = subprocess.Popen([QZAPP, "serve", os.path.join(work, "out", "Bench.qzbase", "Bench.QzB"), "--listen", "127.0.0.1:0"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline()
            if not line.startswith("listening on "):
                sys.exit("qzapp serve said: " + line)
            port = int(line.rsplit(":", 1)[1])
            run(port, "POST", "/rest/$method/Small", "[]")  # warm both roads once
            run(port, "GET", "/qzaction/SmallText", None)
            rest = run(port, "POST", "/rest/$method/Small", "[]")
            action = run(port, "GET", "/qzaction/SmallText", None)
        finally:
            server.terminate()
            server.wait(timeout=30)
    ratio = rest / action
    print(f"REST {rest * 1000:.0f} ms  /qzaction/ {action * 1000:.0f} ms  for {TOTAL} calls over {CONNECTIONS} connections: "
          f"ratio {ratio:.2f} (target 1.3) {'ok' if ratio <= 1.3 else 'SLOWER'}")


if __name__ == "__main__":
    main()

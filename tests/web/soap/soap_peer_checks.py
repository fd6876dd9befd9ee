"""SOAP clients of both styles against a served application: python3 -m zeep and zeep
clients (the SOAP encoding schema read from the fixtures, no network), then php-soap's
SoapClient. Usage: soap_peer_checks.py zeep|php BASE_URL FIXTURES_DIR. Exit 0 when every
check holds, 1 with the failures, 77 when the peer is not installed."""

import datetime
import os
import subprocess
import sys


def zeep_checks(base, fixtures):
    try:
        import zeep
        import zeep.transports
    except ImportError:
        print("python3-zeep is not installed")
        return 77
    encoding = os.path.join(fixtures, "soap-encoding.xsd")

    class LocalSchemas(zeep.transports.Transport):
        def load(self, url):
            if url.startswith("http://schemas.xmlsoap.org/soap/encoding"):
                with open(encoding, "rb") as f:
                    return f.read()
            if not url.startswith(base):
                raise IOError("no network: " + url)
            return super().load(url)

    failures = []
    for path in ("/qzwsdl", "/qzwsdl/doc"):
        listing = subprocess.run([sys.executable, "-m", "zeep", base + path], capture_output=True, text=True)
        for name in ("Add(", "Echo(", "Today(", "Reverse("):
            if path == "/qzwsdl" and listing.returncode != 0:
                break
            if name not in listing.stdout:
                failures.append("%s lists no %s" % (path, name))
        client = zeep.Client(base + path, transport=LocalSchemas())
        service = client.service
        checks = [
            ("Add(2, 3)", lambda: service.Add(2, 3), 5),
            ("Echo", lambda: service.Echo("\u00e9<&>"), "\u00e9<&>"),
            ("Today", lambda: service.Today(), datetime.date.today()),
            ("Bytes", lambda: service.Bytes(bytes(range(256))), bytes(range(256))),
        ]
        if path == "/qzwsdl/doc":
            checks.append(("Reverse", lambda: list(service.Reverse({"item": ["one", "two", "three"]})), ["three", "two", "one"]))
        for label, call, expected in checks:
            try:
                got = call()
            except Exception as error:  # the check reports every failure of the peer
                failures.append("%s %s raised %r" % (path, label, error))
                continue
            if got != expected:
                failures.append("%s %s gave %r, not %r" % (path, label, got, expected))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


PHP = r'''
$options = ["trace" => 1, "exceptions" => 1, "cache_wsdl" => WSDL_CACHE_NONE];
if ($argv[2] === "12") $options["soap_version"] = SOAP_1_2;
$client = new SoapClient($argv[1] . "/qzwsdl", $options);
$result = $client->Reverse(["one", "two", "three"]);
echo implode(",", $result), "\n";
echo $client->__getLastRequest(), "\n---\n", $client->__getLastResponse(), "\n";
'''


def php_checks(base, fixtures):
    if subprocess.run(["sh", "-c", "command -v php"], capture_output=True).returncode != 0:
        print("php-cli is not installed")
        return 77
    if "soap" not in subprocess.run(["php", "-m"], capture_output=True, text=True).stdout:
        print("php-soap is not installed")
        return 77
    failures = []
    for version, envelope in (("11", "http://schemas.xmlsoap.org/soap/envelope/"), ("12", "http://www.w3.org/2003/05/soap-envelope")):
        run = subprocess.run(["php", "-r", PHP, "--", base, version], capture_output=True, text=True)
        lines = run.stdout.split("\n", 1)
        if run.returncode != 0 or lines[0] != "three,two,one":
            failures.append("SOAP %s Reverse: %s %s" % (version, run.stdout[:500], run.stderr[:500]))
            continue
        request, _, response = lines[1].partition("\n---\n")
        if "arrayType" not in request and "arraySize" not in request:
            failures.append("SOAP %s request holds no encoded array" % version)
        if 'href="#ref-1"' not in response or envelope not in response:
            failures.append("SOAP %s answer: %s" % (version, response[:500]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    peer, base, fixtures = sys.argv[1:4]
    sys.exit(zeep_checks(base, fixtures) if peer == "zeep" else php_checks(base, fixtures))

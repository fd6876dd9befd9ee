#!/usr/bin/env python3
"""The BLOB cryptography commands through qzlang, checked with the openssl tool: a key pair is
PEM that "openssl rsa -check" accepts, 2048 bits without a length and whole at 4096 bits; an
encrypted BLOB starts 01 02 00 and the rest is what "pkeyutl -verifyrecover" reads back; data
that openssl encrypted the same way (with the 3- or the 4-byte header) decrypts; longer data
and the two-key form go and come back; a request with a common name and a country verifies
with that subject; arrays of 3 and 4 elements, an empty BLOB and a 512-bit length raise 113,
the BLOB left empty.

  blob_crypto_checks.py QZLANG
"""
import os
import subprocess
import sys
import tempfile

QZLANG = os.path.realpath(sys.argv[1])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def openssl(*args, data=None):
	return subprocess.run(["openssl", *args], input=data, capture_output=True, timeout=60)


def main():
	with tempfile.TemporaryDirectory() as work:
		path = lambda name: os.path.join(work, name)  # noqa: E731
		plain = bytes(range(100))
		long_plain = bytes(i % 251 for i in range(700))
		for name, data in (("plain.bin", plain), ("long.bin", long_plain)):
			with open(path(name), "wb") as out:
				out.write(data)
		# Made by openssl as the commands make them: the PKCS#1 v1.5 private-key block after the header.
		subprocess.run(["openssl", "genrsa", "-traditional", "-out", path("theirs.pem"), "2048"], capture_output=True, check=True)
		subprocess.run(["openssl", "rsa", "-in", path("theirs.pem"), "-RSAPublicKey_out", "-out", path("theirs_pub.pem")], capture_output=True, check=True)
		# pkeyutl signs hashes only: rsautl makes the raw private-key block of any 100 bytes.
		signed = openssl("rsautl", "-sign", "-inkey", path("theirs.pem"), data=plain).stdout
		for name, header in (("theirs3.bin", b"\x01\x02\x00"), ("theirs4.bin", b"\x01\x03\x00\x00")):
			with open(path(name), "wb") as out:
				out.write(header + signed)
		method = f"""error_method_set("Catch")
variable_declare_blob($priv;$pub;$b;$e;$req;$priv2;$pub2;$big;$bigPub;$none)
encryption_key_pair_generate($priv;$pub)
$pairOK:=OK
blob_write_document("{path('priv.pem')}";$priv)
blob_write_document("{path('pub.pem')}";$pub)
blob_read_document("{path('plain.bin')}";$b)
blob_encrypt($b;$priv)
$encOK:=OK
blob_write_document("{path('enc.bin')}";$b)
blob_read_document("{path('long.bin')}";$long)
blob_encrypt($long;$priv)
blob_decrypt($long;$pub)
blob_write_document("{path('long_back.bin')}";$long)
encryption_key_pair_generate($priv2;$pub2;1024)
blob_read_document("{path('long.bin')}";$sealed)
blob_encrypt($sealed;$priv;$pub2)
$sealedOK:=OK
blob_decrypt($sealed;$pub;$priv2)
$openedOK:=OK
blob_write_document("{path('sealed_back.bin')}";$sealed)
blob_read_document("{path('theirs_pub.pem')}";$theirs)
blob_read_document("{path('theirs3.bin')}";$t3)
blob_decrypt($t3;$theirs)
$t3OK:=OK
blob_write_document("{path('t3.bin')}";$t3)
blob_read_document("{path('theirs4.bin')}";$t4)
blob_decrypt($t4;$theirs)
blob_write_document("{path('t4.bin')}";$t4)
encryption_key_pair_generate($big;$bigPub;4096)
blob_write_document("{path('big.pem')}";$big)
array_declare_long($codes;2)
$codes{{1}}:=13
$codes{{2}}:=14
array_declare_text($values;2)
$values{{1}}:="Qz Test"
$values{{2}}:="FR"
certificate_request_generate($priv;$req;$codes;$values)
$reqOK:=OK
blob_write_document("{path('req.pem')}";$req)
array_declare_long($c3;3)
array_declare_text($v4;4)
certificate_request_generate($priv;$none;$c3;$v4)
$mismatchErr:=<>err
$mismatchOK:=OK
<>err:=0
blob_encrypt($e;$priv)
$emptyErr:=<>err
$emptySize:=blob_size_get($e)
<>err:=0
encryption_key_pair_generate($p5;$q5;512)
$smallErr:=<>err
"""
		with open(path("m.qz"), "w") as out:
			out.write(method)
		with open(path("catch.qz"), "w") as out:
			out.write("<>err:=Error\n")
		done = subprocess.run([QZLANG, "run", "--method", "Catch=" + path("catch.qz"), path("m.qz")], capture_output=True, text=True, timeout=120)
		got = dict(line.partition("=")[::2] for line in done.stdout.split("\n") if "=" in line)
		read = lambda name: open(path(name), "rb").read() if os.path.exists(path(name)) else b""  # noqa: E731
		check(got.get("$pairOK") == "1", f"the key pair: {got.get('$pairOK')}")
		check(openssl("rsa", "-check", "-noout", "-in", path("priv.pem")).returncode == 0, "openssl rsa -check refuses the private key")
		check(b"Private-Key: (2048 bit" in openssl("rsa", "-text", "-noout", "-in", path("priv.pem")).stdout, "the key is not of 2048 bits")
		check(read("pub.pem").startswith(b"-----BEGIN RSA PUBLIC KEY-----"), f"the public key: {read('pub.pem')[:40]}")
		encrypted = read("enc.bin")
		check(got.get("$encOK") == "1" and encrypted[:3] == b"\x01\x02\x00", f"the encrypted BLOB's header: {encrypted[:3]}")
		with open(path("enc.raw"), "wb") as out:
			out.write(encrypted[3:])
		recovered = openssl("pkeyutl", "-verifyrecover", "-pubin", "-inkey", path("pub.pem"), "-in", path("enc.raw")).stdout
		check(recovered == plain, f"openssl reads back {recovered[:16]}")
		check(read("long_back.bin") == long_plain, "700 bytes do not come back")
		check(got.get("$sealedOK") == "1" and got.get("$openedOK") == "1" and read("sealed_back.bin") == long_plain, f"the two-key form: {got.get('$sealedOK')} {got.get('$openedOK')}")
		check(got.get("$t3OK") == "1" and read("t3.bin") == plain, "openssl's encryption with the 3-byte header does not decrypt")
		check(read("t4.bin") == plain, "openssl's encryption with the 4-byte header does not decrypt")
		check(len(read("big.pem")) > 2048 and openssl("rsa", "-check", "-noout", "-in", path("big.pem")).returncode == 0, f"the 4096-bit key is {len(read('big.pem'))} bytes")
		verified = openssl("req", "-verify", "-noout", "-subject", "-in", path("req.pem"))
		check(got.get("$reqOK") == "1" and verified.returncode == 0 and b"CN = Qz Test, C = FR" in verified.stdout + verified.stderr, f"the request: {verified.stdout} {verified.stderr}")
		check(got.get("$mismatchErr") == "113" and got.get("$mismatchOK") == "0" and got.get("$none") == "blob(0):", f"arrays of 3 and 4: {got.get('$mismatchErr')} {got.get('$none')}")
		check(got.get("$emptyErr") == "113" and got.get("$emptySize") == "0", f"an empty BLOB: {got.get('$emptyErr')} {got.get('$emptySize')}")
		check(got.get("$smallErr") == "113", f"a 512-bit length: {got.get('$smallErr')}")
		if failures:
			print(done.stdout[-3000:], done.stderr[-2000:])
	for failure in failures:
		print("FAIL:", failure)
	print("blob_crypto_checks:", "all checks passed" if not failures else f"{len(failures)} failures")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())

// The BLOB cryptography of blob_encrypt and blob_decrypt with two 2048-bit key pairs (the
// three-parameter form: the sender's private key, then the recipient's public key), 1,000
// rounds of 4 KB through the security library, beside python3-cryptography making the same
// RSA operations (a private-key and a public-key operation for each 245-byte piece, and their
// inverses) in one process.

#include "security/VSecurityLibrary.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kRounds = 1000;
constexpr size_t kDataSize = 4096;

void BM_BlobCryptoRounds(benchmark::State& ioState)
{
	(void)Security::LoadSecurityLibrary();
	const Security* security = Security::GetSecurity();
	std::string senderPrivate, senderPublic, recipientPrivate, recipientPublic;
	if (!security || !security->GenerateKeyPair(2048, senderPrivate, senderPublic) || !security->GenerateKeyPair(2048, recipientPrivate, recipientPublic)) {
		ioState.SkipWithError("no key pairs");
		return;
	}
	std::mt19937 random(7);
	std::vector<uint8_t> data(kDataSize);
	for (uint8_t& byte : data)
		byte = uint8_t(random());
	std::vector<uint8_t> sealed, opened;
	for (auto _ : ioState) {
		for (int round = 0; round < kRounds; ++round) {
			if (!security->EncryptBlob(data, senderPrivate, &recipientPublic, sealed) || !security->DecryptBlob(sealed, senderPublic, &recipientPrivate, opened) || opened != data) {
				ioState.SkipWithError("a round failed");
				return;
			}
		}
	}
}
BENCHMARK(BM_BlobCryptoRounds)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BlobCryptoRoundsPython3(benchmark::State& ioState)
{
	qzbench::RunPythonTimed(ioState, "blob_crypto",
		"import os, time\n"
		"from cryptography.hazmat.primitives import hashes\n"
		"from cryptography.hazmat.primitives.asymmetric import padding, rsa, utils\n"
		"def main():\n"
		"    sender = rsa.generate_private_key(public_exponent=65537, key_size=2048)\n"
		"    recipient = rsa.generate_private_key(public_exponent=65537, key_size=2048)\n"
		"    data = os.urandom(" + std::to_string(kDataSize) + ")\n"
		"    digest = bytes(32)\n"
		"    start = time.perf_counter()\n"
		"    for _ in range(" + std::to_string(kRounds) + "):\n"
		"        pieces = [data[i:i + 245] for i in range(0, len(data), 245)]\n"
		"        signed = [sender.sign(digest, padding.PKCS1v15(), utils.Prehashed(hashes.SHA256())) for _ in pieces]\n"
		"        middle = b''.join(signed)\n"
		"        sealed = [recipient.public_key().encrypt(middle[i:i + 245], padding.PKCS1v15()) for i in range(0, len(middle), 245)]\n"
		"        opened = b''.join(recipient.decrypt(block, padding.PKCS1v15()) for block in sealed)\n"
		"        for block in signed:\n"
		"            sender.public_key().verify(block, digest, padding.PKCS1v15(), utils.Prehashed(hashes.SHA256()))\n"
		"    print(time.perf_counter() - start)\n"
		"main()\n");
}
BENCHMARK(BM_BlobCryptoRoundsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

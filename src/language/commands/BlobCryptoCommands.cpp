// RSA key pairs (688), BLOBs encrypted (689) and decrypted (690) in place with them, and
// certificate requests (691), through the program's security library. Keys and requests are
// PEM texts in BLOBs, as long as they come; a refused key, data or request raises 113.

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "security/VSecurityLibrary.h"
#include "values/LanguageValue.h"

#include "platform/base/VMemoryBuffer.h"

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The library, loaded at its first use; null (113 raised) when it cannot be.
const Security* SecurityOrRaise(CommandCallBlock& ioBlock)
{
	if (!Security::IsSecurityLibraryLoaded())
		(void)Security::LoadSecurityLibrary();
	const Security* security = Security::GetSecurity();
	if (!security)
		RaiseCommandError(kErrorSecurityOperation, ioBlock);
	return security;
}

bool Fail(CommandCallBlock& ioBlock)
{
	RaiseCommandError(kErrorSecurityOperation, ioBlock);
	SetSuccessFlag(ioBlock, 0);
	return false;
}

bool GetParamBytes(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<uint8_t>& outBytes)
{
	VMemoryBuffer<> buffer;
	if (!GetParamBlobToBuffer(ioBlock, inNumber, buffer))
		return false;
	const auto* first = static_cast<const uint8_t*>(buffer.GetDataPtr());
	outBytes.assign(first, first + buffer.GetDataSize());
	return true;
}

bool GetParamText(CommandCallBlock& ioBlock, int32_t inNumber, std::string& outText)
{
	std::vector<uint8_t> bytes;
	if (!GetParamBytes(ioBlock, inNumber, bytes))
		return false;
	outText.assign(bytes.begin(), bytes.end());
	return true;
}

bool SetParamText(CommandCallBlock& ioBlock, int32_t inNumber, const std::string& inText)
{
	return SetParamBlobBytes(ioBlock, inNumber, inText.data(), int32_t(inText.size()));
}

// 688: private key (out); public key (out); length in bits (2048 when absent or 0, at least
// 1024).
void GenerateKeyPair(CommandCallBlock& ioBlock)
{
	int32_t bits = 0;
	(void)GetOptionalParamLong(ioBlock, 3, bits);
	if (HasPendingLanguageError(ioBlock))
		return;
	const Security* security = SecurityOrRaise(ioBlock);
	if (!security)
		return (void)SetSuccessFlag(ioBlock, 0);
	std::string privateKey, publicKey;
	if (!security->GenerateKeyPair(bits == 0 ? kDefaultKeyBits : bits, privateKey, publicKey))
		return (void)Fail(ioBlock);
	SetSuccessFlag(ioBlock, SetParamText(ioBlock, 1, privateKey) && SetParamText(ioBlock, 2, publicKey) ? 1 : 0);
}

// The BLOB of parameter 1 and the keys of parameters 2 and 3; false (113 raised) for an empty
// BLOB.
bool ReadCryptoParams(CommandCallBlock& ioBlock, std::vector<uint8_t>& outData, std::string& outKey, std::string& outSecondKey)
{
	if (!GetParamBytes(ioBlock, 1, outData) || !GetParamText(ioBlock, 2, outKey) || (ioBlock.count >= 3 && !GetParamText(ioBlock, 3, outSecondKey)))
		return false;
	return !outData.empty() || Fail(ioBlock);
}

// 689 and 690: BLOB (in place); the sender's key (private to encrypt, public to decrypt); the
// recipient's (public to encrypt, private to decrypt).
void TransformBlob(CommandCallBlock& ioBlock, bool inEncrypt)
{
	const Security* security = SecurityOrRaise(ioBlock);
	std::vector<uint8_t> data, result;
	std::string senderKey, recipientKey;
	if (!security || !ReadCryptoParams(ioBlock, data, senderKey, recipientKey))
		return (void)SetSuccessFlag(ioBlock, 0);
	const std::string* recipient = ioBlock.count >= 3 ? &recipientKey : nullptr;
	if (!(inEncrypt ? security->EncryptBlob(data, senderKey, recipient, result) : security->DecryptBlob(data, senderKey, recipient, result)))
		return (void)Fail(ioBlock);
	SetSuccessFlag(ioBlock, SetParamBlobBytes(ioBlock, 1, result.data(), int32_t(result.size())) ? 1 : 0);
}

void EncryptBlob(CommandCallBlock& ioBlock) { TransformBlob(ioBlock, true); }

void DecryptBlob(CommandCallBlock& ioBlock) { TransformBlob(ioBlock, false); }

// 691: private key; request (out); subject codes (long integer array); their values (text
// array), as many, at least one.
void GenerateCertificateRequest(CommandCallBlock& ioBlock)
{
	const Security* security = SecurityOrRaise(ioBlock);
	std::string privateKey;
	if (!security || !GetParamText(ioBlock, 1, privateKey))
		return (void)SetSuccessFlag(ioBlock, 0);
	VRefPtr<VDataSource> codesSource(GetParamDataSource(ioBlock, 3, true), false);
	VRefPtr<VDataSource> valuesSource(GetParamDataSource(ioBlock, 4, true), false);
	if (!codesSource || !valuesSource)
		return (void)SetSuccessFlag(ioBlock, 0);
	VDataSource_array_link codes(codesSource.Get(), &ioBlock);
	VDataSource_array_link values(valuesSource.Get(), &ioBlock);
	if (!codes.CheckElementKind(lkLongInteger) || !values.CheckElementKind(lkUnicodeText))
		return (void)SetSuccessFlag(ioBlock, 0);
	const int32_t count = codes.GetArraySize();
	if (count == 0 || count != values.GetArraySize())
		return (void)Fail(ioBlock);
	std::vector<VSubjectEntry> subject;
	for (int32_t n = 1; n <= count; ++n) {
		int32_t code = 0;
		VString value;
		if (codes.GetElementLong(n, &code) != 0 || values.GetElementString(n, value) != 0)
			return (void)Fail(ioBlock);
		subject.push_back({ code, value.ToUTF8() });
	}
	std::string request;
	if (!security->GenerateCertificateRequest(privateKey, subject, request))
		return (void)Fail(ioBlock);
	SetSuccessFlag(ioBlock, SetParamText(ioBlock, 2, request) ? 1 : 0);
}

const CommandRow kBlobCryptoRows[] = {
	{ 688, &GenerateKeyPair, 0 },
	{ 689, &EncryptBlob, 0 },
	{ 690, &DecryptBlob, 0 },
	{ 691, &GenerateCertificateRequest, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(BlobCryptoCommands, kBlobCryptoRows);

/*
 * Makes and checks password hashes through libxcrypt, which is loaded on first use. Both hash
 * makers go through HashWithPrefix, which draws a salt and hashes with it; VerifyCryptHash hashes
 * again with the stored text as setting and compares. When the library can't be loaded, making
 * gives an empty hash and checking gives false.
 */
#include "platform/base/VPasswordHash.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VJSONObject.h"

#include <crypt.h>
#include <cstring>
#include <memory>

namespace ulmo {

namespace {

// libxcrypt, opened at the first hash made or checked rather than by every program at its start.
struct CryptFunctions {
	decltype(&::crypt_rn) fCrypt = nullptr;
	decltype(&::crypt_gensalt_rn) fGensalt = nullptr;
};

// Null when the library or one of its functions is missing.
const CryptFunctions* GetCryptFunctions()
{
	// A function static is initialised once even when threads race here, and a failed load is
	// remembered, not retried. The handle stays open because the kept pointers lead into the
	// library.
	static const CryptFunctions* sLibrary = [] () -> const CryptFunctions* {
		static CryptFunctions library;
		void* handle = ::dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
		return handle && ResolveLibraryFunction(handle, "crypt_rn", library.fCrypt) && ResolveLibraryFunction(handle, "crypt_gensalt_rn", library.fGensalt) ? &library : nullptr;
	}();
	return sLibrary;
}

// crypt_rn's work area, wiped when done: it holds the password's key schedule.
struct CryptWork {
	std::unique_ptr<crypt_data> fData = std::make_unique<crypt_data>();
	// explicit_bzero, because a compiler may drop a plain memset on memory that is about to be
	// freed.
	~CryptWork() { explicit_bzero(fData.get(), sizeof(crypt_data)); }
};

// A UTF-8 copy of a password, wiped when done.
struct ClearText {
	std::string fBytes;
	explicit ClearText(std::string inBytes)
		: fBytes(std::move(inBytes))
	{}
	~ClearText() { explicit_bzero(fBytes.data(), fBytes.size()); }
};

std::string HashWithPrefix(const char* inPrefix, unsigned long inCost, const std::string& inClearText)
{
	const CryptFunctions* library = GetCryptFunctions();
	char setting[CRYPT_GENSALT_OUTPUT_SIZE];
	// A null salt source with length 0 makes libxcrypt take random bytes from the system, so
	// hashing one password twice gives different texts. A cost of 0 picks the method's default.
	if (!library || !library->fGensalt(inPrefix, inCost, nullptr, 0, setting, int(sizeof(setting))))
		return std::string();
	CryptWork work;
	const char* hash = library->fCrypt(inClearText.c_str(), setting, work.fData.get(), int(sizeof(crypt_data)));
	// libxcrypt reports failure by null or by a text starting with '*', which no valid hash does.
	// Both become an empty string.
	return hash && hash[0] != '*' ? std::string(hash) : std::string();
}

// The cost of the options: a number within the bounds, kBcryptDefaultCost for anything but a
// number; -1 for a number out of bounds.
sLONG ReadCost(const VJSONObject& inOptions)
{
	const VJSONValue cost = inOptions.GetProperty(VString("cost"));
	if (!cost.IsNumber())
		return kBcryptDefaultCost;
	const Real value = cost.GetNumber();
	// Written as a negated range so that NaN is refused too. The bounds apply before the fraction
	// is cut: 10.9 gives 10, but 15.5 is out of range.
	if (!(value >= kBcryptMinCost && value <= kBcryptMaxCost))
		return -1;
	return sLONG(value);
}

} // namespace

bool IsModularCryptHash(const std::string& inHash)
{
	return inHash.rfind("$y$", 0) == 0 || inHash.rfind("$2b$", 0) == 0 || inHash.rfind("$2y$", 0) == 0 || inHash.rfind("$2a$", 0) == 0;
}

bool EqualInConstantTime(const std::string& inGiven, const std::string& inStored)
{
	if (inGiven.size() != inStored.size())
		return false;
	unsigned char difference = 0;
	// Differences gather without an early exit, so the time taken doesn't tell where the first one
	// lies.
	for (size_t i = 0; i < inGiven.size(); ++i)
		difference |= static_cast<unsigned char>(inGiven[i] ^ inStored[i]);
	return difference == 0;
}

std::string MakeYescryptHash(const std::string& inClearText)
{
	return HashWithPrefix("$y$", 0, inClearText);
}

bool VerifyCryptHash(const std::string& inClearText, const std::string& inHash)
{
	const CryptFunctions* library = GetCryptFunctions();
	// The prefix test keeps out the other, older formats that crypt_rn would also accept.
	if (!library || !IsModularCryptHash(inHash))
		return false;
	CryptWork work;
	// The stored hash serves as the setting: it holds the method, cost and salt, so the right
	// password yields the same text again.
	const char* computed = library->fCrypt(inClearText.c_str(), inHash.c_str(), work.fData.get(), int(sizeof(crypt_data)));
	return computed && computed[0] != '*' && EqualInConstantTime(computed, inHash);
}

EHashStatus HashGenerate(const VJSONObject& inOptions, const VString& inPassword, VString& outHash)
{
	outHash.Clear();
	const VJSONValue algorithm = inOptions.GetProperty(VString("algorithm"));
	if (!algorithm.IsString() || algorithm.GetString() != VString("bcrypt"))
		return EHashStatus::kUnknownAlgorithm;
	const sLONG cost = ReadCost(inOptions);
	if (cost < 0)
		return EHashStatus::kCostOutOfRange;
	const ClearText password(inPassword.ToUTF8());
	const std::string hash = HashWithPrefix("$2y$", static_cast<unsigned long>(cost), password.fBytes);
	if (hash.empty())
		return EHashStatus::kFailed;
	outHash = VString(hash.c_str());
	return EHashStatus::kMade;
}

bool HashVerify(const VString& inPassword, const VString& inHash)
{
	const ClearText password(inPassword.ToUTF8());
	return VerifyCryptHash(password.fBytes, inHash.ToUTF8());
}

} // namespace ulmo

#include "web/auth/VDigestAuthentification.h"

#include "platform/base/VChecksum.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <sys/random.h>

using namespace ulmo;

namespace {

constexpr uLONG kNonceLifetime = 120000; // milliseconds
constexpr size_t kRandomBytes = 117;

// Low 32 bits of the milliseconds of the steady clock; comparisons are made on the 32-bit
// values as they are.
uLONG NonceClock()
{
	return uLONG(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

struct VNonce {
	std::string fText;
	uLONG fTime;
};

std::mutex sNoncesLock;
std::list<VNonce>* sNonces = nullptr; // made on first use

bool IsStale(const VNonce& inNonce, uLONG inNow) { return inNonce.fTime > inNow || inNow - inNonce.fTime > kNonceLifetime; }

bool FillRandomBytes(unsigned char* outBytes, size_t inCount)
{
	size_t done = 0;
	while (done < inCount) {
		ssize_t got = getrandom(outBytes + done, inCount - done, 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		done += size_t(got);
	}
	return true;
}

} // namespace

void GetDigestParameter(const char* inBytes, size_t inLength, CharSet inCharSet, const char* inName, VString& outValue)
{
	outValue.Clear();
	if (!inBytes || !inName)
		return;
	const std::string text(inBytes, inLength);
	const size_t nameLength = std::strlen(inName);
	size_t at = 0;
	while (at < text.size()) {
		while (at < text.size() && (text[at] == ',' || text[at] == ' ' || text[at] == '\t'))
			++at;
		const size_t equal = text.find('=', at);
		if (equal == std::string::npos)
			return;
		const bool match = equal - at == nameLength && text.compare(at, nameLength, inName) == 0;
		size_t valueStart = equal + 1, valueEnd;
		if (valueStart < text.size() && text[valueStart] == '"') {
			++valueStart;
			// The closing quote is one followed by a comma, a space or the end.
			valueEnd = valueStart;
			for (;; ++valueEnd) {
				valueEnd = text.find('"', valueEnd);
				if (valueEnd == std::string::npos || valueEnd + 1 == text.size() || text[valueEnd + 1] == ',' || text[valueEnd + 1] == ' ')
					break;
			}
			if (valueEnd == std::string::npos)
				valueEnd = text.size();
			at = valueEnd == text.size() ? valueEnd : valueEnd + 1;
		} else {
			valueEnd = text.find_first_of(", ", valueStart);
			if (valueEnd == std::string::npos)
				valueEnd = text.size();
			at = valueEnd;
		}
		if (match) {
			if (!outValue.FromBlock(text.data() + valueStart, valueEnd - valueStart, inCharSet))
				outValue.FromUTF8(text.substr(valueStart, valueEnd - valueStart));
			return;
		}
	}
}

void VDigestAuthentification::ReadParameters(const char* inBytes, size_t inLength, CharSet inCharSet)
{
	GetDigestParameter(inBytes, inLength, inCharSet, "realm", fRealm);
	GetDigestParameter(inBytes, inLength, inCharSet, "nonce", fNonce);
	GetDigestParameter(inBytes, inLength, inCharSet, "opaque", fOpaque);
	GetDigestParameter(inBytes, inLength, inCharSet, "cnonce", fCNonce);
	GetDigestParameter(inBytes, inLength, inCharSet, "qop", fQop);
	GetDigestParameter(inBytes, inLength, inCharSet, "nc", fNC);
	GetDigestParameter(inBytes, inLength, inCharSet, "algorithm", fAlgorithm);
	GetDigestParameter(inBytes, inLength, inCharSet, "response", fResponse);
	GetDigestParameter(inBytes, inLength, inCharSet, "username", fUserName);
	GetDigestParameter(inBytes, inLength, inCharSet, "uri", fURI);
}

VDigestFields VDigestAuthentification::GetFields() const
{
	return VDigestFields{ fRealm.ToUTF8(), fNonce.ToUTF8(), fURI.ToUTF8(), fQop.ToUTF8(), fNC.ToUTF8(), fCNonce.ToUTF8(), fAlgorithm.ToUTF8() };
}

bool VDigestAuthentification::AcceptNonce() const
{
	if (fNonce.IsEmpty())
		return false;
	std::string nonce = fNonce.ToUTF8();
	if (nonce.size() > 255)
		nonce.resize(255);
	const size_t colon = nonce.find(':');
	if (colon == std::string::npos || colon == 0)
		return false;
	const std::string timeText = nonce.substr(0, colon);
	if (timeText.find_first_not_of("0123456789") != std::string::npos || timeText.size() > 10)
		return false;
	const uLONG made = uLONG(std::stoull(timeText));
	const uLONG now = NonceClock();
	if (made > now || now - made > kNonceLifetime)
		return false;
	const std::string part = nonce.substr(colon + 1);
	if (part.size() > 253)
		return false;
	std::lock_guard<std::mutex> lock(sNoncesLock);
	if (!sNonces)
		return false;
	for (auto it = sNonces->begin(); it != sNonces->end();) {
		if (IsStale(*it, now)) {
			it = sNonces->erase(it);
		} else if (it->fText == part) {
			sNonces->erase(it);
			return true;
		} else {
			++it;
		}
	}
	return false;
}

void MakeDigestNonce(VString& ioTime, VString& outNonce)
{
	const uLONG now = NonceClock();
	char timeText[16];
	std::snprintf(timeText, sizeof(timeText), "%lu", static_cast<unsigned long>(now));
	ioTime.AppendString(VString(timeText));
	std::string seed(timeText);
	unsigned char random[kRandomBytes];
	if (!FillRandomBytes(random, sizeof(random))) {
		// Without randomness no nonce is registered: no answer can be accepted.
		outNonce.Clear();
		return;
	}
	seed.append(reinterpret_cast<const char*>(random), sizeof(random));
	const std::string text = GetChecksumHexa(eChecksumMD5, seed.data(), seed.size());
	outNonce.FromUTF8(text);
	std::lock_guard<std::mutex> lock(sNoncesLock);
	if (!sNonces)
		sNonces = new std::list<VNonce>;
	// Unanswered challenges cannot grow the registry: expired entries go here as well.
	sNonces->remove_if([now](const VNonce& inNonce) { return IsStale(inNonce, now); });
	sNonces->push_back(VNonce{ text, now });
}

void ClearDigestNonces()
{
	std::lock_guard<std::mutex> lock(sNoncesLock);
	delete sNonces;
	sNonces = nullptr;
}

size_t CountDigestNonces()
{
	std::lock_guard<std::mutex> lock(sNoncesLock);
	return sNonces ? sNonces->size() : 0;
}

std::string VDigestNonceSource::MakeNonce()
{
	VString time, nonce;
	MakeDigestNonce(time, nonce);
	if (nonce.IsEmpty())
		return time.ToUTF8() + ":" + std::string(32, '0');
	return time.ToUTF8() + ":" + nonce.ToUTF8();
}

/*
 * Makes, prints, parses, compares and streams 16-byte identifiers. New random bytes, parsed text
 * and stream data are gathered in a local array first and enter the object through FromBytes,
 * which also clears the null flag. Values of other kinds are converted by way of their text, so
 * FromValue and CompareTo follow the same parsing rules as FromString.
 */
#include "platform/base/VUUID.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueHelpers.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace ulmo {

namespace {

// The kernel's generator, which also seeds OpenSSL's: a UUID at start-up then does not pay for
// starting OpenSSL (its configuration and providers).
bool FillRandom(uBYTE* outBytes, size_t inCount)
{
	size_t done = 0;
	while (done < inCount) {
		// getrandom may return fewer bytes than asked for, or be interrupted by a signal before
		// giving any, so the loop goes on from what is already filled.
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

int HexValue(UniChar c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

} // namespace

VUUID::VUUID(bool inGenerate)
{
	if (inGenerate)
		Regenerate();
}

bool VUUID::Regenerate()
{
	Bytes bytes;
	if (!FillRandom(bytes.data(), bytes.size())) {
		fBytes = {};
		fIsNull = false;
		return false;
	}
	// The high four bits of byte 6 become 4, the version, and the top two bits of byte 8 become
	// 10, the variant: 0xAB turns into 0x4B and 0xFF into 0xBF. The other 122 bits stay random.
	bytes[6] = uBYTE((bytes[6] & 0x0F) | 0x40);
	bytes[8] = uBYTE((bytes[8] & 0x3F) | 0x80);
	FromBytes(bytes);
	return true;
}

bool VUUID::IsNullUUID() const
{
	for (uBYTE b : fBytes)
		if (b)
			return false;
	return true;
}

void VUUID::GetString(VString& outString) const
{
	static const char kHex[] = "0123456789ABCDEF";
	char buf[33];
	for (size_t i = 0; i < fBytes.size(); ++i) {
		buf[2 * i] = kHex[fBytes[i] >> 4];
		buf[2 * i + 1] = kHex[fBytes[i] & 0xF];
	}
	buf[32] = 0;
	outString = buf;
}

void VUUID::GetStandardFormattedString(VString& outString) const
{
	static const char kHex[] = "0123456789abcdef";
	char buf[37];
	size_t o = 0;
	for (size_t i = 0; i < fBytes.size(); ++i) {
		if (i == 4 || i == 6 || i == 8 || i == 10)
			buf[o++] = '-';
		buf[o++] = kHex[fBytes[i] >> 4];
		buf[o++] = kHex[fBytes[i] & 0xF];
	}
	buf[o] = 0;
	outString = buf;
}

bool VUUID::FromString(const VString& inString, bool* outValid)
{
	VString text(inString);
	text.TrimeSpaces();
	const UniChar* p = text.GetCPointer();
	VIndex n = text.GetLength();
	if (n >= 2 && p[0] == '{' && p[n - 1] == '}') {
		++p;
		n -= 2;
	}
	// Either 32 digits, or 36 characters with hyphens exactly at 8, 13, 18 and 23.
	bool hyphenated = n == 36;
	bool ok = n == 32 || hyphenated;
	Bytes bytes{};
	size_t nibble = 0;
	for (VIndex i = 0; ok && i < n; ++i) {
		if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
			ok = p[i] == '-';
			continue;
		}
		int v = HexValue(p[i]);
		if (v < 0) {
			ok = false;
			break;
		}
		// The first digit of a pair fills the high half of its byte, the second is or-ed into the
		// low half: "4", "B" give 0x40, then 0x4B. Hyphens don't advance nibble.
		bytes[nibble / 2] = uBYTE(bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
		++nibble;
	}
	ok = ok && nibble == 32;
	if (outValid)
		*outValid = ok;
	if (!ok) {
		Clear();
		return false;
	}
	FromBytes(bytes);
	return true;
}

void VUUID::FromValue(const VValueSingle& inValue)
{
	if (inValue.IsNull()) {
		fBytes = {};
		SetNull(true);
	} else if (inValue.GetValueKind() == VK_UUID)
		*this = static_cast<const VUUID&>(inValue);
	else {
		VString text;
		inValue.GetString(text);
		FromString(text, nullptr);
	}
}

CompareResult VUUID::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	CompareResult result;
	if (CompareNulls(*this, inValue, result))
		return result;
	VUUID other;
	// Text that is no UUID converts to sixteen zero bytes here, so it compares as the null UUID
	// would.
	other.FromValue(inValue);
	int c = std::memcmp(fBytes.data(), other.fBytes.data(), fBytes.size());
	return c < 0 ? CR_SMALLER : (c > 0 ? CR_BIGGER : CR_EQUAL);
}

VError VUUID::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	return ioStream->PutData(fBytes.data(), fBytes.size());
}

VError VUUID::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	// Read into a local array, so that a failed read leaves this value as it was.
	Bytes bytes;
	VError err = ioStream->GetData(bytes.data(), bytes.size());
	if (err == VE_OK)
		FromBytes(bytes);
	return err;
}

} // namespace ulmo

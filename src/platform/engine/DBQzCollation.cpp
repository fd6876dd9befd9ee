#include "platform/engine/DBQzCollation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

using namespace ulmo;

namespace {

// SQLite's text encodings. The data files are UTF-8: a collation registered for UTF-8 too
// spares SQLite a translation, with its allocations, on every comparison.
constexpr int kUTF8 = 1;
constexpr int kUTF16 = 4; // native byte order: the UTF-16 the collator reads

int ToSign(CompareResult inOrder)
{
	return inOrder == CR_SMALLER ? -1 : (inOrder == CR_BIGGER ? 1 : 0);
}

// The comparisons made on this thread.
thread_local uLONG8 sComparisons = 0;

int Compare16(void* inCollator, int inBytes1, const void* inText1, int inBytes2, const void* inText2)
{
	++sComparisons;
	std::u16string_view text1(static_cast<const char16_t*>(inText1), size_t(inBytes1) / sizeof(char16_t));
	std::u16string_view text2(static_cast<const char16_t*>(inText2), size_t(inBytes2) / sizeof(char16_t));
	return ToSign(static_cast<const VCollator*>(inCollator)->CompareString(text1, text2, false));
}

// UTF-8 to UTF-16 exactly as SQLite translates it, ill-formed sequences included, so that
// both registrations order every text alike. Writes at most inSize units.
size_t DecodeUTF8(const unsigned char* inText, size_t inSize, char16_t* outUnits)
{
	// Value bits of a lead byte 0xC0..0xFF.
	static constexpr unsigned char kLeadBits[64] = {
		0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
		0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
		0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
		0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00
	};
	const unsigned char* end = inText + inSize;
	char16_t* out = outUnits;
	while (inText < end) {
		uint32_t c = *inText++;
		if (c >= 0xC0) {
			c = kLeadBits[c - 0xC0];
			while (inText < end && (*inText & 0xC0) == 0x80)
				c = (c << 6) + (*inText++ & 0x3F);
			if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
				c = 0xFFFD;
		}
		if (c <= 0xFFFF) {
			*out++ = char16_t(c);
		} else {
			*out++ = char16_t(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
			*out++ = char16_t(0xDC00 + (c & 0x3FF));
		}
	}
	return size_t(out - outUnits);
}

// A text's UTF-16 units: on the stack for the usual lengths (never more units than bytes).
class Units {
public:
	Units(const void* inText, int inBytes)
	{
		size_t bytes = inBytes > 0 ? size_t(inBytes) : 0;
		char16_t* units = fLocal;
		if (bytes > std::size(fLocal)) {
			fHeap.reset(new (std::nothrow) char16_t[bytes]);
			units = fHeap.get();
		}
		if (units)
			fView = std::u16string_view(units, DecodeUTF8(static_cast<const unsigned char*>(inText), bytes, units));
		else
			fFailed = true;
	}
	std::u16string_view View() const { return fView; }
	bool Failed() const { return fFailed; }

private:
	char16_t fLocal[256];
	std::unique_ptr<char16_t[]> fHeap;
	std::u16string_view fView;
	bool fFailed = false;
};

int Compare8(void* inCollator, int inBytes1, const void* inText1, int inBytes2, const void* inText2)
{
	++sComparisons;
	// The same bytes are the same text (an index search meets its key so).
	if (inBytes1 == inBytes2 && (inBytes1 <= 0 || std::memcmp(inText1, inText2, size_t(inBytes1)) == 0))
		return 0;
	Units text1(inText1, inBytes1);
	Units text2(inText2, inBytes2);
	if (text1.Failed() || text2.Failed()) {
		// Out of memory for a long text: the bytes' order, the best a comparison can answer.
		int order = std::memcmp(inText1, inText2, size_t(std::min(inBytes1, inBytes2)));
		return order != 0 ? order : (inBytes1 < inBytes2 ? -1 : (inBytes1 > inBytes2 ? 1 : 0));
	}
	return ToSign(static_cast<const VCollator*>(inCollator)->CompareString(text1.View(), text2.View(), false));
}

void Destroy(void* inCollator)
{
	delete static_cast<VCollator*>(inCollator);
}

} // namespace

namespace DBQzCollation {

std::string MakeName(DialectCode inDialect, uBYTE inOptions)
{
	char name[32];
	std::snprintf(name, sizeof(name), "qz_%04x_%02x", unsigned(inDialect & 0xFFFFF), unsigned(inOptions));
	return name;
}

bool ParseName(const char* inName, DialectCode* outDialect, uBYTE* outOptions)
{
	unsigned dialect = 0, options = 0;
	int consumed = 0;
	if (std::strncmp(inName, "qz_", 3) != 0 || std::sscanf(inName, "qz_%5x_%2x%n", &dialect, &options, &consumed) != 2 || inName[consumed] != 0)
		return false;
	// Only the canonical spelling: one collation, one name.
	if (MakeName(dialect, uBYTE(options)) != inName)
		return false;
	*outDialect = dialect;
	*outOptions = uBYTE(options);
	return true;
}

uLONG8 CountComparisons()
{
	return sComparisons;
}

void Install(sqlite3* inDB, const char* inName, CreateFunction inCreate)
{
	DialectCode dialect = 0;
	uBYTE options = 0;
	if (!inName || !ParseName(inName, &dialect, &options))
		return;
	// One collator per encoding: SQLite destroys each registration's data on its own.
	for (auto [encoding, compare] : { std::pair{ kUTF8, &Compare8 }, std::pair{ kUTF16, &Compare16 } }) {
		VCollator* collator = nullptr;
		try {
			collator = new VCollator(dialect, options);
		} catch (const std::exception&) {
			return; // SQLite then reports the collation as missing
		}
		// Unlike its other calls, SQLite leaves the data to the caller when this one fails.
		if (inCreate(inDB, inName, encoding, collator, compare, &Destroy) != 0)
			Destroy(collator);
	}
}

} // namespace DBQzCollation

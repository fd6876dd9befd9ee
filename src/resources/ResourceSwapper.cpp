/*
 * Converts the numbers in a resource's data between big-endian and machine order, in place, by the
 * resource's type. SwapResourceData clears the shared swap error flag, then takes the first rule
 * that fits: a registered procedure, single types, a first letter with an exact size, tables of
 * types, templates, coded layouts, and last the two-letter prefixes. The rules coded here swap
 * through Numbers, which checks offsets against the size and answers counts in native order. The
 * return value tells whether a layout was found; a number that Numbers could not fit shows in the
 * flag alone, so a caller needs both.
 */
#include "resources/ResourceSwapper.h"

#include "platform/emulation/ResourceLayoutSwappers.h"
#include "resources/VSwapMgr.h"
#include "values/tokens/VQzTokens.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

using namespace ulmo;

namespace {

// The array bound of 5 accepts just a four-character literal with its terminator, so a code of the
// wrong length does not compile.
constexpr uLONG Code(const char (&inCode)[5]) { return MakeOsType(inCode); }

// The map is read and changed only with fMutex held.
struct RegisteredLayouts {
	std::mutex fMutex;
	std::map<uLONG, ResourceLayoutProc> fByType;
};

// Built on the first call, so a registration made while the library loads finds the map ready
// whatever the order of static initialisation.
RegisteredLayouts& GetRegisteredLayouts()
{
	static RegisteredLayouts sLayouts;
	return sLayouts;
}

// Answers a copy of the pointer and drops the lock on return; the procedure therefore runs
// unlocked and may itself register a layout without a deadlock.
ResourceLayoutProc FindRegisteredLayout(uLONG inType)
{
	RegisteredLayouts& layouts = GetRegisteredLayouts();
	std::lock_guard<std::mutex> lock(layouts.fMutex);
	const auto found = layouts.fByType.find(inType);
	return found == layouts.fByType.end() ? nullptr : found->second;
}

bool IsAmong(uLONG inType, std::initializer_list<uLONG> inTypes) { return std::find(inTypes.begin(), inTypes.end(), inType) != inTypes.end(); }

// Numbers swapped at offsets of the data, never past its end (which sets the error flag); each
// answers the number in native order.
class Numbers {
public:
	// Null data counts as size 0, so a later swap sets the error flag instead of touching memory.
	Numbers(bool inToNative, void* ioData, size_t inSize)
		: fData(static_cast<uint8_t*>(ioData))
		, fSize(ioData ? inSize : 0)
		, fToNative(inToNative)
	{}

	size_t Size() const { return fSize; }

	// Sign-extended: the stored word 0xFFFF answers -1, which the loops running to "e <= count"
	// take as no entries.
	int32_t Swap16(size_t inAt) { return int16_t(Swap(inAt, 2)); }
	uint32_t Swap32(size_t inAt) { return Swap(inAt, 4); }
	// Every whole number of the width from the offset to the end.
	void All(size_t inFrom, size_t inWidth)
	{
		// Bytes left over at the end that do not fill a width stay as they are and set no flag: 7
		// bytes at width 2 give three swaps and one byte untouched.
		for (size_t at = inFrom; at + inWidth <= fSize; at += inWidth)
			(void)Swap(at, inWidth);
	}

private:
	uint32_t Swap(size_t inAt, size_t inWidth)
	{
		// The first test keeps the subtraction from wrapping below zero, and the subtraction
		// avoids an overflow that inAt + inWidth could have. The 0 answered on failure also ends a
		// loop that would have used it as a count.
		if (inAt > fSize || fSize - inAt < inWidth) {
			SetSwapError(true);
			return 0;
		}
		uint8_t* at = fData + inAt;
		// Copied with memcpy because offsets need not be aligned. On a little-endian machine the
		// big-endian bytes 00 05 give before = 0x0500 and after = 0x0005, so going to native
		// answers 5; going back, the bytes 05 00 give before = 0x0005, again 5.
		uint32_t before = 0;
		std::memcpy(&before, at, inWidth);
		std::reverse(at, at + inWidth);
		uint32_t after = 0;
		std::memcpy(&after, at, inWidth);
		// The native value: read after the swap going to native, before it going back.
		return fToNative ? after : before;
	}

	uint8_t* fData;
	size_t fSize;
	bool fToNative;
};

// The types whose layout is a template of the file, and its number.
struct TemplatedType {
	uLONG fType;
	int32_t fTemplate;
};
constexpr TemplatedType kTemplatedTypes[] = { { Code("ENQz"), 21 }, { Code("FGS#"), 125 }, { Code("FGa#"), 137 }, { Code("FGb#"), 134 }, { Code("FGdl"), 129 },
	{ Code("FGlp"), 128 }, { Code("FGls"), 126 }, { Code("FGpp"), 127 }, { Code("FGps"), 123 }, { Code("FIQz"), 13 }, { Code("SCD#"), 118 }, { Code("StyS"), 116 },
	{ Code("TAB#"), 120 } };

// A template over the data in the direction; false when the file does not define it.
bool SwapByFileTemplate(bool inToNative, int32_t inTemplate, size_t inSize, void* ioData)
{
	// Holding the shared pointer keeps the templates alive during the check. Without the file or
	// the template the answer is false and the data is not touched.
	const std::shared_ptr<const VSwapMgr> templates = GetSwapMgr();
	if (!templates || !templates->GetTemplate(inTemplate))
		return false;
	return SwapByTemplateInDirection(inTemplate, inToNative, inSize, ioData);
}

// Entries of a fixed size, each through the template the to-native way.
bool SwapEntriesByTemplate(int32_t inTemplate, size_t inEntrySize, size_t inSize, void* ioData)
{
	const std::shared_ptr<const VSwapMgr> templates = GetSwapMgr();
	if (!templates || !templates->GetTemplate(inTemplate))
		return false;
	auto* bytes = static_cast<uint8_t*>(ioData);
	// Only whole entries are converted: with entries of 18 bytes, a size of 40 gives those at 0
	// and 18 and leaves the last 4 bytes alone.
	for (size_t at = 0; at + inEntrySize <= inSize; at += inEntrySize)
		(void)templates->Swap(inTemplate, bytes + at, inEntrySize, true, nullptr);
	return true;
}

// Types known to need no swap. Listing one here matters because it makes SwapResourceData answer
// true, where a type with no rule gets false.
const uLONG kNothingTypes[] = { Code("****"), Code("ALDN"), Code("BKBK"), Code("BKBP"), Code("BKDP"), Code("BKSP"), Code("BLDA"), Code("BXPP"), Code("CERT"), Code("CMN#"),
	Code("DFOM"), Code("DOCH"), Code("FOQU"), Code("HEQz"), Code("HTad"), Code("IOth"), Code("IPPC"), Code("IX86"), Code("KOpt"), Code("LBKP"), Code("LCKM"), Code("LPME"),
	Code("LPOM"), Code("Look"), Code("M68K"), Code("MAPQ"), Code("MEGA"), Code("MEPL"), Code("MNFG"), Code("MODQ"), Code("MPPC"), Code("MUTt"), Code("MX86"), Code("MovR"),
	Code("OLGV"), Code("OMPL"), Code("PBNM"), Code("PKEY"), Code("PRPG"), Code("PrTo"), Code("QATZ"), Code("SENM"), Code("SGAN"), Code("SGGA"), Code("SHCW"), Code("SOna"),
	Code("SOpr"), Code("SOse"), Code("STR "), Code("StlN"), Code("UUID"), Code("VART"), Code("VLFG"), Code("WEDD"), Code("WFSH"), Code("WNQz"), Code("Webf"), Code("XTDE"),
	Code("XXQz"), Code("atbl"), Code("brkl"), Code("brkp"), Code("comp"), Code("dbpr"), Code("dbws"), Code("fnam"), Code("form"), Code("hmpg"), Code("moQz"), Code("path"),
	Code("sqac"), Code("sqcs"), Code("sqon"), Code("sqss"), Code("tmpf"), Code("umod"), Code("vhos"), Code("webl"), Code("wlbk"), Code("wlto"),
	// Checked before the tables.
	Code("QPCT"), Code("qpct"), Code("BAQz"), Code("CPEL"), Code("CRCM"), Code("LEQz"), Code("List"), Code("MENQ"), Code("PAQz"), Code("PIC#"), Code("STQz") };

// Only the first 4 bytes are a number; what follows is left as bytes. Data shorter than 4 bytes
// sets the error flag although the type counts as known.
const uLONG kFirstLongTypes[] = { Code("QzCo"), Code("AUre"), Code("CrSh"), Code("FEc3"), Code("FEsu"), Code("HTpo"), Code("HTpr"), Code("MUTs"), Code("NwPR"), Code("PUBL"),
	Code("RTOL"), Code("RWDB"), Code("RtoL"), Code("SEpo"), Code("SOOK"), Code("TMSW"), Code("TRHE"), Code("afgn"), Code("cmps"), Code("cook"), Code("creg"), Code("cset"),
	Code("dusr"), Code("eSSL"), Code("fDLV"), Code("fDSM"), Code("fnum"), Code("fsiz"), Code("rmax"), Code("shpr"), Code("sqip"), Code("tmpm"), Code("wBMd"), Code("wasw"),
	Code("wcgi"), Code("wcon"), Code("wcpt"), Code("wgen"), Code("wjsc"), Code("wlog"), Code("wpas"), Code("wpgc"), Code("wpgo"), Code("wprs"), Code("wvar"), Code("xchr"),
	Code("keAl"), Code("keMR"), Code("keTI"), Code("pver"), Code("sslP"), Code("wePR"), Code("wsla"),
	// Checked before the tables.
	Code("PCTS"), Code("RFUP"), Code("SEFL"), Code("SEGQ"), Code("SEHI"), Code("SEOM") };

// Data that is nothing but 16-bit numbers, swapped from offset 0 to the end.
const uLONG kAllWordTypes[] = { Code("#GMO"), Code("#MOD"), Code("QzTR"), Code("DICS"), Code("DTPT"), Code("DTSW"), Code("FGdf"), Code("FOR#"), Code("INQz"), Code("KEYS"),
	Code("LAYc"), Code("OMWP"), Code("POSW"), Code("PRO#"), Code("SHDT"), Code("TRI2"), Code("VEQz"), Code("ZRNT"), Code("enu "), Code("expl"), Code("exru"), Code("fbo_"),
	Code("pass"), Code("proc"), Code("rex1"), Code("schd"), Code("sqpt"), Code("stru"), Code("x001"), Code("xfon") };

// Data that is nothing but 32-bit numbers; up to 3 trailing bytes stay as they are.
const uLONG kAllLongTypes[] = { Code("QzQz"), Code("DPrt"), Code("RegI"), Code("RegR"), Code("RegS"), Code("XCXC"), Code("grac"), Code("mem!"), Code("offs"), Code("tim!"),
	Code("TBa2"), Code("TBar"), Code("DBPR"), Code("FOV5"), Code("LIBA") };

// Three 32-bit numbers, then 16-bit numbers to the end.
const uLONG kHeaderTypes[] = { Code("QzHE"), Code("BAHE"), Code("CCHE"), Code("FIHE"), Code("FLHE"), Code("FOHE"), Code("GRHE"), Code("IHHE"), Code("MEHE") };

template <size_t N>
bool Among(uLONG inType, const uLONG (&inTypes)[N])
{
	return std::find(std::begin(inTypes), std::end(inTypes), inType) != std::end(inTypes);
}

// A length-prefixed string padded to an even length, from the offset: the offset after it.
size_t SkipPaddedString(const Numbers& inNumbers, const uint8_t* inData, size_t inAt)
{
	// Checked before the length byte is read, which also covers null data, whose size is 0.
	if (inAt >= inNumbers.Size())
		return inNumbers.Size();
	// The length byte counts toward the padding: a text of 4 takes 5 bytes plus 1 of padding, a
	// text of 5 takes exactly 6. The offset answered can lie past the end, so callers test it
	// before going on.
	const size_t length = 1 + size_t(inData[inAt]);
	return inAt + length + (length & 1);
}

// The layouts coded by type; false for a type that is not one of them.
bool SwapCodedLayout(Numbers& ioNumbers, uLONG inType, uint8_t* inData)
{
	// Tests and converts in one call: true means the swaps are already done, so it must run only
	// once for the same data.
	const size_t size = ioNumbers.Size();
	if (inType == Code("clut")) {
		(void)ioNumbers.Swap32(0);
		(void)ioNumbers.Swap16(4);
		// Holds the last index, not the number of entries: 1 means two entries, at offsets 8 and
		// 16, each of four words. The size test ends the loop when the count promises more than
		// the data holds.
		const int32_t count = ioNumbers.Swap16(6);
		for (int32_t e = 0; e <= count && 8 + size_t(e) * 8 < size; ++e)
			for (size_t w = 0; w < 4; ++w)
				(void)ioNumbers.Swap16(8 + size_t(e) * 8 + w * 2);
	} else if (inType == Code("FON#")) {
		// Again the last index. Entries vary in length, so each offset comes from the one before:
		// an entry at 2 with a text of 4 has its word at 2, its string at 4, and the next entry at
		// 10.
		const int32_t count = ioNumbers.Swap16(0);
		size_t at = 2;
		for (int32_t e = 0; e <= count && at < size; ++e) {
			(void)ioNumbers.Swap16(at);
			at = SkipPaddedString(ioNumbers, inData, at + 2);
		}
	} else if (inType == Code("NAM#")) {
		// Here both counts are true counts, hence "<". A group is two 32-bit numbers, the second
		// its entry count, then entries of 34 bytes of which only the first word is swapped. A
		// first group with two entries starts at 4, has them at 12 and 46, and the next group
		// starts at 80.
		const uint32_t groups = ioNumbers.Swap32(0);
		size_t at = 4;
		for (uint32_t g = 0; g < groups && at < size; ++g) {
			(void)ioNumbers.Swap32(at);
			const uint32_t entries = ioNumbers.Swap32(at + 4);
			at += 8;
			for (uint32_t e = 0; e < entries && at < size; ++e, at += 34)
				(void)ioNumbers.Swap16(at);
		}
	} else if (inType == Code("plpr")) {
		(void)ioNumbers.Swap32(0);
		(void)ioNumbers.Swap16(4);
		(void)ioNumbers.Swap16(6);
		(void)ioNumbers.Swap32(8);
		(void)ioNumbers.Swap32(12);
	} else if (inType == Code("PIWZ")) {
		(void)ioNumbers.Swap32(0);
		(void)ioNumbers.Swap32(4);
		for (size_t at = 8; at < 16; at += 2)
			(void)ioNumbers.Swap16(at);
	} else if (inType == Code("cdQz")) {
		(void)ioNumbers.Swap32(0);
		(void)ioNumbers.Swap32(4);
		(void)ioNumbers.Swap16(8);
		(void)ioNumbers.Swap32(10);
	} else if (IsAmong(inType, { Code("PICT"), Code("MEPI") })) {
		// Only the five leading words are numbers to this rule; the data after byte 10 is left
		// alone.
		for (size_t at = 0; at < 10; at += 2)
			(void)ioNumbers.Swap16(at);
	} else {
		// Nothing has been swapped at this point, so the caller can go on to its remaining rules.
		return false;
	}
	return true;
}

} // namespace

bool SwapResourceData(bool inToNative, uLONG inType, sLONG inSize, void* ioData)
{
	// A negative size is treated as empty, since converting it to size_t would make it huge.
	const size_t size = ioData && inSize > 0 ? size_t(inSize) : 0;
	auto* data = static_cast<uint8_t*>(ioData);
	Numbers numbers(inToNative, ioData, size);
	// Cleared first so that the flag afterwards speaks of this data and not of an earlier
	// conversion.
	SetSwapError(false);
	const char first = char(inType >> 24);
	// Asked first, so a registered procedure overrides any rule below for its type. It returns
	// nothing, so a registered type answers true.
	if (const ResourceLayoutProc registered = FindRegisteredLayout(inType)) {
		registered(data, size, inToNative);
	} else if (inType == Code("#GRP")) {
		// The shape is checked before the first swap, so a refusal leaves the bytes whole. A size
		// of 12 passes: words at 0 and 2, then 32-bit numbers at 4 and 8.
		if (size < 8 || size % 4 != 0)
			return false;
		(void)numbers.Swap16(0);
		(void)numbers.Swap16(2);
		numbers.All(4, 4);
	} else if (Among(inType, kHeaderTypes)) {
		// Shorter data is left unswapped and still answers true, without the error flag.
		if (size >= 12) {
			for (size_t at = 0; at < 12; at += 4)
				(void)numbers.Swap32(at);
			numbers.All(12, 2);
		}
	} else if (inType == Code("WLQz")) {
		if (size >= 4) {
			(void)numbers.Swap32(0);
			// Each entry is 6 bytes, two left as they are and then a 32-bit number: with 16 bytes
			// the entries start at 4 and 10 and the numbers at 6 and 12.
			for (size_t at = 4; at + 6 <= size; at += 6)
				(void)numbers.Swap32(at + 2);
		}
	} else if (inType == Code("PRQz")) {
		// Fewer than 10 bytes count as known with nothing to do; otherwise the answer depends on
		// the template being defined.
		return size < 10 || SwapByFileTemplate(inToNative, 146, size, ioData);
	} else if (inType == Code("TPQz")) {
		return SwapTPQzResource(inToNative, size, ioData);
	} else if (IsAmong(inType, { Code("Stlx"), Code("Styl") })) {
		return SwapStyleSheetResource(inToNative, size, ioData);
	} else if (inType == Code("FOQz")) {
		return SwapFOQzResource(inToNative, size, ioData);
	} else if (IsAmong(inType, { Code("CCQz"), Code("ccqz") })) {
		return SwapMethodCode(inToNative, size, ioData);
	} else if (inType == Code("SYNT")) {
		return SwapTypedResource(inToNative, inType, size, ioData);
	} else if ((first == 'l' && size == 8) || (first == 'f' && size == 24)) {
		// The size selects the layout here, ahead of the type tables: an 'fnum' of exactly 24
		// bytes gets these four words, not the single 32-bit number its table gives.
		for (size_t at = 0; at < 8; at += 2)
			(void)numbers.Swap16(at);
	} else if ((first == 'l' && size == 14) || (first == 'f' && size == 48) || (first == 'm' && size == 8) || Among(inType, kNothingTypes)) {
		// Bytes only.
	} else if (Among(inType, kFirstLongTypes)) {
		(void)numbers.Swap32(0);
	} else if (Among(inType, kAllWordTypes)) {
		numbers.All(0, 2);
	} else if (Among(inType, kAllLongTypes)) {
		numbers.All(0, 4);
	} else if (const auto templated = std::find_if(std::begin(kTemplatedTypes), std::end(kTemplatedTypes), [&](const TemplatedType& inRow) { return inRow.fType == inType; });
			   templated != std::end(kTemplatedTypes)) {
		return SwapByFileTemplate(inToNative, templated->fTemplate, size, ioData);
	} else if (inType == Code("LiHe")) {
		return SwapEntriesByTemplate(17, 18, size, ioData);
	} else if (SwapCodedLayout(numbers, inType, data)) {
		// Coded.
	} else if ((inType >> 16) == ((uLONG('Q') << 8) | uLONG('T'))) {
		// The size must be exact because the swaps below cover all of it: nine 32-bit numbers and
		// the word at 20 make 36 + 2 = 38 bytes.
		if (size != 38)
			return false;
		for (const size_t at : { 0, 4, 8, 12, 16, 22, 26, 30, 34 })
			(void)numbers.Swap32(at);
		(void)numbers.Swap16(20);
	} else if (first == 'x' && size == 8) {
		// Comes after the tables, so 'xchr', 'x001' and 'xfon' keep the layouts listed for them
		// even at 8 bytes.
		numbers.All(0, 2);
	} else if ((inType >> 16) == ((uLONG('F') << 8) | uLONG('i')) || (inType >> 16) == ((uLONG('H') << 8) | uLONG('E'))) {
		// Bytes only.
	} else {
		return false;
	}
	return true;
}

// A null procedure removes the type's entry, and the type falls back on the rules coded here.
void RegisterResourceLayout(uLONG inType, ResourceLayoutProc inProc)
{
	RegisteredLayouts& layouts = GetRegisteredLayouts();
	std::lock_guard<std::mutex> lock(layouts.fMutex);
	if (inProc)
		layouts.fByType[inType] = inProc;
	else
		layouts.fByType.erase(inType);
}

bool SwapMethodCode(bool inToNative, size_t inSize, void* ioData)
{
	// The minimum makes sure the header can be compared and swapped; the maximum keeps the size
	// within the int32_t that the stream's walk takes.
	if (!ioData || inSize < size_t(kTokensStreamHeaderSize) || inSize > size_t(INT32_MAX)) {
		SetSwapError(true);
		return false;
	}
	// Swapped in a copy: code that turns out malformed keeps its bytes.
	auto* bytes = static_cast<uint8_t*>(ioData);
	std::vector<uint8_t> code(bytes, bytes + inSize);
	// The signature's three words when they read as the other order's ("VERSIO" big-endian,
	// "EVSROI" in the machine's order; a stream whose writer left them is taken as it is); the
	// stream's walk swaps the version and the line count.
	if (std::memcmp(code.data(), inToNative ? "VERSIO" : "EVSROI", 6) == 0)
		for (size_t at = 0; at < 6; at += 2)
			std::swap(code[at], code[at + 1]);
	if (!SwapTokensStream(inToNative ? 1 : 0, int32_t(code.size()), code.data())) {
		SetSwapError(true);
		return false;
	}
	// Reached only after the whole walk succeeded, so the caller's bytes change completely or not
	// at all.
	std::memcpy(bytes, code.data(), inSize);
	return true;
}

#include "platform/base/VTextConverters.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ulmo {

namespace {

struct CharSetInfo {
	CharSet code;
	const char* name; // preferred IANA name
	const char* icuName; // converter name; null when our own code converts
	sLONG mib; // 0 for a set without an IANA number
	bool web; // offered for web pages
	bool alias; // a second code for a set listed under another code
};

// Order: the one menus show. An alias comes after the entry whose code its name maps to.
constexpr CharSetInfo kCharSets[] = {
	{ VTC_UTF_8, "UTF-8", "UTF-8", 106, true, false },
	{ VTC_UTF_16, "UTF-16", nullptr, 1015, true, false },
	{ VTC_UTF_16_BIGENDIAN, "UTF-16BE", nullptr, 1013, false, false },
	{ VTC_UTF_16_SMALLENDIAN, "UTF-16LE", nullptr, 1014, false, false },
	{ VTC_UTF_32, "UTF-32", nullptr, 1017, false, false },
	{ VTC_UTF_32_BIGENDIAN, "UTF-32BE", nullptr, 1018, false, false },
	{ VTC_UTF_32_SMALLENDIAN, "UTF-32LE", nullptr, 1019, false, false },
	{ VTC_UTF_7, "UTF-7", "UTF-7", 1012, false, false },
	{ VTC_US_ASCII, "US-ASCII", "US-ASCII", 3, true, false },
	{ VTC_MacOSAnsi, "macintosh", "macintosh", 2027, false, false },
	{ VTC_MacCyrillic, "x-mac-cyrillic", "x-mac-cyrillic", 0, false, false },
	{ VTC_MacCentralEurope, "x-mac-ce", "x-mac-ce", 0, false, false },
	{ VTC_MacGreek, "x-mac-greek", "x-mac-greek", 0, false, false },
	{ VTC_Win32Ansi, "windows-1252", "windows-1252", 2252, true, false },
	{ VTC_ISO_8859_1_Web, "ISO-8859-1", "ISO-8859-1", 4, true, false },
	{ VTC_ISO_8859_2, "ISO-8859-2", "ISO-8859-2", 5, true, false },
	{ VTC_ISO_8859_3, "ISO-8859-3", "ISO-8859-3", 6, false, false },
	{ VTC_ISO_8859_4, "ISO-8859-4", "ISO-8859-4", 7, false, false },
	{ VTC_ISO_8859_5, "ISO-8859-5", "ISO-8859-5", 8, true, false },
	{ VTC_ISO_8859_6, "ISO-8859-6", "ISO-8859-6", 9, false, false },
	{ VTC_ISO_8859_7, "ISO-8859-7", "ISO-8859-7", 10, true, false },
	{ VTC_ISO_8859_8, "ISO-8859-8", "ISO-8859-8", 11, false, false },
	{ VTC_ISO_8859_9, "ISO-8859-9", "ISO-8859-9", 12, true, false },
	{ VTC_ISO_8859_10, "ISO-8859-10", "ISO-8859-10", 13, false, false },
	{ VTC_ISO_8859_11, "ISO-8859-11", "ISO-8859-11", 2259, false, false }, // TIS-620's number
	{ VTC_ISO_8859_13, "ISO-8859-13", "ISO-8859-13", 109, false, false },
	{ VTC_ISO_8859_14, "ISO-8859-14", "ISO-8859-14", 110, false, false },
	{ VTC_ISO_8859_15, "ISO-8859-15", "ISO-8859-15", 111, true, false },
	{ VTC_ISO_8859_16, "ISO-8859-16", "ISO-8859-16", 112, false, false },
	{ VTC_Windows1250, "windows-1250", "windows-1250", 2250, true, false },
	{ VTC_Windows1251, "windows-1251", "windows-1251", 2251, true, false },
	{ VTC_Windows1253, "windows-1253", "windows-1253", 2253, false, false },
	{ VTC_Windows1254, "windows-1254", "windows-1254", 2254, false, false },
	{ VTC_Windows1255, "windows-1255", "windows-1255", 2255, false, false },
	{ VTC_Windows1256, "windows-1256", "windows-1256", 2256, false, false },
	{ VTC_Windows1257, "windows-1257", "windows-1257", 2257, false, false },
	{ VTC_Windows1258, "windows-1258", "windows-1258", 2258, false, false },
	{ VTC_Windows874, "windows-874", "windows-874", 2109, false, false },
	{ VTC_KOI8R, "KOI8-R", "KOI8-R", 2084, true, false },
	{ VTC_KOI8U, "KOI8-U", "KOI8-U", 2088, false, false },
	{ VTC_IBM437, "IBM437", "IBM437", 2011, false, false },
	{ VTC_IBM850, "IBM850", "IBM850", 2009, false, false },
	{ VTC_ShiftJIS, "Shift_JIS", "Shift_JIS", 17, true, false },
	{ VTC_EUC_JP, "EUC-JP", "EUC-JP", 18, true, false },
	{ VTC_ISO_2022_JP, "ISO-2022-JP", "ISO-2022-JP", 39, true, false },
	{ VTC_GB2312, "GB2312", "GB2312", 2025, true, false },
	{ VTC_GBK, "GBK", "GBK", 113, false, false },
	{ VTC_GB18030, "GB18030", "GB18030", 114, false, false },
	{ VTC_ISO_2022_CN, "ISO-2022-CN", "ISO-2022-CN", 104, false, false },
	{ VTC_Big5, "Big5", "Big5", 2026, true, false },
	{ VTC_Big5_HKSCS, "Big5-HKSCS", "Big5-HKSCS", 2101, false, false },
	{ VTC_EUC_KR, "EUC-KR", "EUC-KR", 38, true, false },
	{ VTC_ISO_2022_KR, "ISO-2022-KR", "ISO-2022-KR", 37, false, false },
	{ VTC_ISO_8859_1, "ISO-8859-1", "ISO-8859-1", 4, false, true },
	{ VTC_MacOSAnsi_Stored, "macintosh", "macintosh", 2027, false, true },
};

const CharSetInfo* FindInfo(CharSet inCharSet)
{
	for (const CharSetInfo& info : kCharSets)
		if (info.code == inCharSet)
			return &info;
	return nullptr;
}

// Names compared as ICU does: case, '-', '_' and spaces ignored.
std::string FoldName(std::string_view inName)
{
	std::string folded;
	for (char c : inName)
		if (c != '-' && c != '_' && c != ' ' && c != '.')
			folded.push_back(char(std::tolower(uBYTE(c))));
	return folded;
}

struct NameTables {
	std::unordered_map<std::string, CharSet> byConverter; // ICU's canonical converter name
	std::unordered_map<std::string, CharSet> byFoldedName;
};

const NameTables& GetNameTables()
{
	static const NameTables sTables = [] {
		NameTables t;
		for (const CharSetInfo& info : kCharSets) {
			t.byFoldedName.emplace(FoldName(info.name), info.code); // first entry wins
			UErrorCode status = U_ZERO_ERROR;
			const char* canonical = ucnv_getAlias(info.name, 0, &status);
			if (U_SUCCESS(status) && canonical)
				t.byConverter.emplace(canonical, info.code);
		}
		return t;
	}();
	return sTables;
}

// Single-byte sets that ICU's data lacks, by their upper half (0x00-0x9F map to themselves).
constexpr char16_t kISO8859_16High[96] = {
	0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B,
	0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C,
	0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
	0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF,
	0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
	0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF
};

const char16_t* OwnTableHigh(CharSet inCharSet)
{
	return inCharSet == VTC_ISO_8859_16 ? kISO8859_16High : nullptr;
}

void DecodeWithTable(const char16_t* inHigh, const uBYTE* p, size_t n, std::u16string& ioOut)
{
	ioOut.reserve(ioOut.size() + n);
	for (size_t i = 0; i < n; ++i)
		ioOut.push_back(p[i] < 0xA0 ? char16_t(p[i]) : inHigh[p[i] - 0xA0]);
}

// Sets whose first 128 codes are ASCII's, each a single byte.
bool KeepsASCII(CharSet inCharSet)
{
	return inCharSet == VTC_MacOSAnsi || inCharSet == VTC_Win32Ansi || inCharSet == VTC_US_ASCII || inCharSet == VTC_ISO_8859_1
		|| (inCharSet >= VTC_ISO_8859_1_Web && inCharSet <= VTC_ISO_8859_15);
}

void EncodeWithTable(const char16_t* inHigh, const UniChar* inChars, size_t inCount, std::string& ioBytes, std::vector<int32_t>* outOffsets)
{
	for (size_t i = 0; i < inCount; ++i) {
		UniChar c = inChars[i];
		char b = '?';
		if (c < 0xA0)
			b = char(c);
		else
			for (int k = 0; k < 96; ++k)
				if (inHigh[k] == c) {
					b = char(0xA0 + k);
					break;
				}
		if (U16_IS_LEAD(c) && i + 1 < inCount && U16_IS_TRAIL(inChars[i + 1])) {
			if (outOffsets)
				outOffsets->push_back(int32_t(i));
			++i; // one '?' for the whole pair
		} else if (outOffsets)
			outOffsets->push_back(int32_t(i));
		ioBytes.push_back(b);
	}
}

bool IsUTF16(CharSet c) { return c == VTC_UTF_16 || c == VTC_UTF_16_BIGENDIAN || c == VTC_UTF_16_SMALLENDIAN; }
bool IsUTF32(CharSet c) { return c == VTC_UTF_32 || c == VTC_UTF_32_BIGENDIAN || c == VTC_UTF_32_SMALLENDIAN; }
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

bool IsBigEndianSet(CharSet c)
{
	if (c == VTC_UTF_16_BIGENDIAN || c == VTC_UTF_32_BIGENDIAN)
		return true;
	if (c == VTC_UTF_16_SMALLENDIAN || c == VTC_UTF_32_SMALLENDIAN)
		return false;
	return !kLittleEndian;
}

// The ICU converter name for a code; the UTF forms use ICU's explicit-order converters
// (native order resolved here, the byte-order mark handled by our callers).
const char* ConverterName(CharSet inCharSet)
{
	if (IsUTF16(inCharSet))
		return IsBigEndianSet(inCharSet) ? "UTF-16BE" : "UTF-16LE";
	if (IsUTF32(inCharSet))
		return IsBigEndianSet(inCharSet) ? "UTF-32BE" : "UTF-32LE";
	const CharSetInfo* info = FindInfo(inCharSet);
	return info ? info->icuName : nullptr;
}

struct UConverterCloser {
	void operator()(UConverter* c) const { ucnv_close(c); }
};
using UConverterPtr = std::unique_ptr<UConverter, UConverterCloser>;

UConverterPtr OpenConverter(CharSet inCharSet)
{
	const char* name = ConverterName(inCharSet);
	if (!name)
		return nullptr;
	UErrorCode status = U_ZERO_ERROR;
	UConverterPtr cnv(ucnv_open(name, &status));
	if (U_FAILURE(status))
		return nullptr;
	if (ucnv_getMaxCharSize(cnv.get()) <= 4 && ucnv_getMinCharSize(cnv.get()) == 1) {
		// '?' rather than the converter's control-character substitute.
		UErrorCode ignored = U_ZERO_ERROR;
		ucnv_setSubstChars(cnv.get(), "?", 1, &ignored);
	}
	return cnv;
}

// A converter for one conversion, lent by the thread's cache: opening one costs more than
// most conversions (a method name read from the Mac set, for one). It goes back reset, so
// no shift state or pending bytes pass to the next conversion; a nested conversion of the
// same set, finding the cache empty, opens its own.
class VLentConverter {
public:
	explicit VLentConverter(CharSet inCharSet)
		: fCharSet(inCharSet)
	{
		auto& cache = Cache();
		if (auto found = cache.find(int32_t(inCharSet)); found != cache.end() && found->second)
			fConverter = std::move(found->second);
		else
			fConverter = OpenConverter(inCharSet);
	}
	~VLentConverter()
	{
		if (!fConverter)
			return;
		ucnv_reset(fConverter.get());
		Cache()[int32_t(fCharSet)] = std::move(fConverter);
	}
	VLentConverter(const VLentConverter&) = delete;
	VLentConverter& operator=(const VLentConverter&) = delete;
	UConverter* get() const { return fConverter.get(); }
	explicit operator bool() const { return fConverter != nullptr; }

private:
	static std::unordered_map<int32_t, UConverterPtr>& Cache()
	{
		thread_local std::unordered_map<int32_t, UConverterPtr> sCache;
		return sCache;
	}
	CharSet fCharSet;
	UConverterPtr fConverter;
};

// Appends decoded units through an ICU converter.
void DecodeWithICU(UConverter* inConverter, const char* inBytes, size_t inCount, bool inFlush, std::u16string& ioOut)
{
	const char* source = inBytes;
	const char* sourceLimit = inBytes + inCount;
	for (;;) {
		size_t start = ioOut.size();
		size_t room = std::max<size_t>(inCount + 16, 64);
		ioOut.resize(start + room);
		UChar* target = ioOut.data() + start;
		UErrorCode status = U_ZERO_ERROR;
		ucnv_toUnicode(inConverter, &target, ioOut.data() + ioOut.size(), &source, sourceLimit, nullptr, inFlush, &status);
		ioOut.resize(size_t(target - ioOut.data()));
		if (status != U_BUFFER_OVERFLOW_ERROR)
			break;
	}
}

// Unpaired surrogates become U+FFFD so that every string stays well-formed.
void RepairSurrogates(UniChar* p, size_t n)
{
	// Most texts hold no surrogate at all: a pass four units at a time tells so. A unit is a
	// surrogate when its top five bits are 11011, that is when (unit & F800) ^ D800 is zero.
	constexpr uint64_t kTop = 0xF800F800F800F800ull, kSurrogate = 0xD800D800D800D800ull;
	constexpr uint64_t kOnes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
	size_t first = 0;
	for (; first + 4 <= n; first += 4) {
		uint64_t units;
		std::memcpy(&units, p + first, sizeof(units));
		const uint64_t marked = (units & kTop) ^ kSurrogate;
		if (((marked - kOnes) & ~marked & kHighs) != 0)
			break;
	}
	while (first < n && (p[first] & 0xF800) != 0xD800)
		++first;
	for (size_t i = first; i < n; ++i) {
		if (U16_IS_LEAD(p[i]) && i + 1 < n && U16_IS_TRAIL(p[i + 1]))
			++i;
		else if (U16_IS_SURROGATE(p[i]))
			p[i] = 0xFFFD;
	}
}

void DecodeUTF16(const uBYTE* p, size_t n, bool inBigEndian, std::u16string& ioOut)
{
	size_t units = n / 2;
	size_t start = ioOut.size();
	ioOut.resize(start + units + (n % 2));
	UniChar* out = ioOut.data() + start;
	std::memcpy(out, p, units * 2);
	if (inBigEndian == kLittleEndian)
		for (size_t i = 0; i < units; ++i)
			out[i] = UniChar((out[i] >> 8) | (out[i] << 8));
	if (n % 2)
		out[units] = 0xFFFD; // a lone trailing byte
	RepairSurrogates(out, units);
}

void DecodeUTF32(const uBYTE* p, size_t n, bool inBigEndian, std::u16string& ioOut)
{
	ioOut.reserve(ioOut.size() + n / 4 + 1);
	for (size_t i = 0; i + 4 <= n; i += 4) {
		uLONG c = inBigEndian ? (uLONG(p[i]) << 24) | (uLONG(p[i + 1]) << 16) | (uLONG(p[i + 2]) << 8) | p[i + 3]
							  : (uLONG(p[i + 3]) << 24) | (uLONG(p[i + 2]) << 16) | (uLONG(p[i + 1]) << 8) | p[i];
		if (c > 0x10FFFF || U_IS_SURROGATE(c))
			ioOut.push_back(0xFFFD);
		else if (c > 0xFFFF) {
			ioOut.push_back(UniChar(U16_LEAD(c)));
			ioOut.push_back(UniChar(U16_TRAIL(c)));
		} else
			ioOut.push_back(UniChar(c));
	}
	if (n % 4)
		ioOut.push_back(0xFFFD);
}

// For the native-order forms, a leading mark decides the order and is skipped.
CharSet ResolveMark(CharSet inCharSet, const uBYTE*& ioBytes, size_t& ioCount)
{
	if (inCharSet != VTC_UTF_16 && inCharSet != VTC_UTF_32)
		return inCharSet;
	VSize size = 0;
	CharSet found = VTC_UNKNOWN;
	if (VTextConverters::ParseBOM(ioBytes, ioCount, size, found) && (inCharSet == VTC_UTF_16 ? IsUTF16(found) : IsUTF32(found))) {
		ioBytes += size;
		ioCount -= size;
		return found;
	}
	return IsUTF16(inCharSet) ? (kLittleEndian ? VTC_UTF_16_SMALLENDIAN : VTC_UTF_16_BIGENDIAN) : (kLittleEndian ? VTC_UTF_32_SMALLENDIAN : VTC_UTF_32_BIGENDIAN);
}

// Whether a word of 8 bytes holds the byte (the classic zero-byte test on the word xor'ed with
// the byte repeated: exact for "any", which is all that is asked).
inline bool WordHoldsByte(uint64_t inWord, uint8_t inByte)
{
	const uint64_t x = inWord ^ (0x0101010101010101ULL * inByte);
	return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// UTF-8 decoded straight into the string's own buffer, in one pass: a text never has more
// UTF-16 units than UTF-8 bytes. Long texts are the reason (whole documents). With a line end,
// every CR, LF and CR LF becomes it in the same pass.
bool DecodeUTF8IntoString(const void* inBytes, size_t inCount, VString& outText, UniChar inLineEnd)
{
	outText.Clear();
	if (inCount == 0)
		return true;
	if (inCount > size_t(std::numeric_limits<int32_t>::max()) - 1)
		return false;
	UniChar* chars = outText.GetCPointerForWrite(VIndex(inCount));
	if (!chars)
		return false;
	// ASCII runs are widened here; the stretches between them go to ICU. No sequence, nor any
	// ill-formed part that becomes one replacement character, holds an ASCII byte, so each
	// stretch decodes alone as it would within the whole, and no stretch holds a line end.
	const auto* p = static_cast<const uint8_t*>(inBytes);
	const uint8_t* end = p + inCount;
	UniChar* out = chars;
#if defined(__SSE2__)
	// Sixteen ASCII bytes at a time; LF alone becomes the line end in place (it is one
	// character either way), a CR goes to the byte loop, which knows CR LF.
	const __m128i zero = _mm_setzero_si128();
	const __m128i lf = _mm_set1_epi8('\n');
	const __m128i cr = _mm_set1_epi8('\r');
	const bool wideLineEnd = inLineEnd >= 0x80;
	const __m128i lineEnd = _mm_set1_epi8(char(inLineEnd & 0x7F));
#endif
	while (p < end) {
#if defined(__SSE2__)
		while (end - p >= 16) {
			__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
			if (_mm_movemask_epi8(v) != 0)
				break;
			if (inLineEnd != 0) {
				const __m128i isLF = _mm_cmpeq_epi8(v, lf);
				if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)) != 0 || (wideLineEnd && _mm_movemask_epi8(isLF) != 0))
					break;
				v = _mm_or_si128(_mm_andnot_si128(isLF, v), _mm_and_si128(isLF, lineEnd));
			}
			_mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
			p += 16;
			out += 16;
		}
#endif
		while (end - p >= 8) {
			uint64_t word;
			std::memcpy(&word, p, 8);
			if ((word & 0x8080808080808080ULL) != 0 || (inLineEnd != 0 && (WordHoldsByte(word, '\n') || WordHoldsByte(word, '\r'))))
				break;
			for (int i = 0; i < 8; ++i)
				out[i] = p[i];
			p += 8;
			out += 8;
		}
		while (p < end && *p < 0x80) {
			const uint8_t c = *p++;
			if (inLineEnd != 0 && (c == '\r' || c == '\n')) {
				if (c == '\r' && p < end && *p == '\n')
					++p;
				*out++ = inLineEnd;
				// Back to whole words.
				break;
			}
			*out++ = c;
		}
		const uint8_t* stretch = p;
		while (p < end && *p >= 0x80)
			++p;
		if (p == stretch)
			continue;
		UErrorCode status = U_ZERO_ERROR;
		int32_t length = 0;
		u_strFromUTF8WithSub(out, int32_t(chars + inCount - out), &length, reinterpret_cast<const char*>(stretch), int32_t(p - stretch), 0xFFFD, nullptr, &status);
		if (U_FAILURE(status)) {
			outText.Clear();
			return false;
		}
		out += length;
	}
	int32_t length = int32_t(out - chars);
	if (!outText.Validate(length)) {
		outText.Clear();
		return false;
	}
	// Mostly multi-byte text would keep up to three times the room it needs.
	if (size_t(length) < inCount / 2)
		outText = VString(std::u16string_view(outText.View()));
	return true;
}

bool Decode(CharSet inCharSet, const void* inBytes, size_t inCount, std::u16string& outText)
{
	const uBYTE* p = static_cast<const uBYTE*>(inBytes);
	CharSet cs = ResolveMark(inCharSet, p, inCount);
	if (inCount > size_t(std::numeric_limits<int32_t>::max()))
		return false;
	if (cs == VTC_UTF_8) {
		UErrorCode status = U_ZERO_ERROR;
		int32_t needed = 0;
		u_strFromUTF8WithSub(nullptr, 0, &needed, reinterpret_cast<const char*>(p), int32_t(inCount), 0xFFFD, nullptr, &status);
		outText.resize(size_t(needed));
		status = U_ZERO_ERROR;
		u_strFromUTF8WithSub(outText.data(), needed, &needed, reinterpret_cast<const char*>(p), int32_t(inCount), 0xFFFD, nullptr, &status);
		return U_SUCCESS(status);
	}
	if (IsUTF16(cs)) {
		DecodeUTF16(p, inCount, IsBigEndianSet(cs), outText);
		return true;
	}
	if (IsUTF32(cs)) {
		DecodeUTF32(p, inCount, IsBigEndianSet(cs), outText);
		return true;
	}
	if (const char16_t* high = OwnTableHigh(cs)) {
		DecodeWithTable(high, p, inCount, outText);
		return true;
	}
	VLentConverter cnv(cs);
	if (!cnv)
		return false;
	DecodeWithICU(cnv.get(), reinterpret_cast<const char*>(p), inCount, true, outText);
	return true;
}

// Appends the UTF-8 form, an unpaired surrogate as U+FFFD: the exact size is counted first,
// so that a long text is written once into a block of its size.
void EncodeUTF8(const UniChar* inChars, size_t inCount, std::string& ioBytes)
{
	size_t size = 0;
	for (size_t i = 0; i < inCount; ++i) {
		UniChar c = inChars[i];
		if (c < 0x80)
			size += 1;
		else if (c < 0x800)
			size += 2;
		else if (U16_IS_LEAD(c) && i + 1 < inCount && U16_IS_TRAIL(inChars[i + 1]))
			size += 4, ++i;
		else
			size += 3;
	}
	size_t base = ioBytes.size();
	ioBytes.resize(base + size);
	auto* out = reinterpret_cast<uint8_t*>(ioBytes.data() + base);
	for (size_t i = 0; i < inCount; ++i) {
		char32_t c = inChars[i];
		if (c < 0x80) {
			*out++ = uint8_t(c);
			continue;
		}
		if (U16_IS_LEAD(c) && i + 1 < inCount && U16_IS_TRAIL(inChars[i + 1]))
			c = U16_GET_SUPPLEMENTARY(c, inChars[++i]);
		else if (U_IS_SURROGATE(c))
			c = 0xFFFD;
		int32_t length = 0;
		U8_APPEND_UNSAFE(out, length, c);
		out += length;
	}
}

// Encodes; with outOffsets, gives for each byte the index of the code unit it came from
// (-1 for bytes that belong to no character, such as a closing shift sequence).
bool Encode(CharSet inCharSet, const UniChar* inChars, size_t inCount, std::string& ioBytes, std::vector<int32_t>* outOffsets)
{
	if (inCount > size_t(std::numeric_limits<int32_t>::max()) / 4)
		return false;
	if (inCharSet == VTC_UTF_16)
		inCharSet = kLittleEndian ? VTC_UTF_16_SMALLENDIAN : VTC_UTF_16_BIGENDIAN;
	else if (inCharSet == VTC_UTF_32)
		inCharSet = kLittleEndian ? VTC_UTF_32_SMALLENDIAN : VTC_UTF_32_BIGENDIAN;
	size_t base = ioBytes.size();
	if (inCharSet == VTC_UTF_8 && !outOffsets) {
		EncodeUTF8(inChars, inCount, ioBytes);
		return true;
	}
	if (IsUTF16(inCharSet) || IsUTF32(inCharSet) || inCharSet == VTC_UTF_8) {
		bool big = IsBigEndianSet(inCharSet);
		auto put = [&](char32_t c, size_t from) {
			size_t before = ioBytes.size();
			if (inCharSet == VTC_UTF_8) {
				char buf[4];
				int32_t len = 0;
				U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), len, c);
				ioBytes.append(buf, size_t(len));
			} else if (IsUTF16(inCharSet)) {
				UniChar units[2];
				int n = 0;
				if (c > 0xFFFF) {
					units[n++] = UniChar(U16_LEAD(c));
					units[n++] = UniChar(U16_TRAIL(c));
				} else
					units[n++] = UniChar(c);
				for (int i = 0; i < n; ++i) {
					char b[2] = { char(units[i] >> 8), char(units[i] & 0xFF) };
					if (!big)
						std::swap(b[0], b[1]);
					ioBytes.append(b, 2);
				}
			} else {
				char b[4] = { char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF) };
				if (!big) {
					std::swap(b[0], b[3]);
					std::swap(b[1], b[2]);
				}
				ioBytes.append(b, 4);
			}
			if (outOffsets)
				outOffsets->insert(outOffsets->end(), ioBytes.size() - before, int32_t(from));
		};
		ioBytes.reserve(base + inCount * (inCharSet == VTC_UTF_8 ? 3 : (IsUTF16(inCharSet) ? 2 : 4)));
		for (size_t i = 0; i < inCount;) {
			size_t from = i;
			char32_t c = inChars[i++];
			if (U16_IS_LEAD(c) && i < inCount && U16_IS_TRAIL(inChars[i]))
				c = U16_GET_SUPPLEMENTARY(c, inChars[i++]);
			else if (U_IS_SURROGATE(c))
				c = 0xFFFD;
			put(c, from);
		}
		return true;
	}
	if (const char16_t* high = OwnTableHigh(inCharSet)) {
		EncodeWithTable(high, inChars, inCount, ioBytes, outOffsets);
		return true;
	}
	if (KeepsASCII(inCharSet) && std::all_of(inChars, inChars + inCount, [](UniChar c) { return c < 0x80; })) {
		// Every character is its own byte: no converter needed.
		ioBytes.append(inChars, inChars + inCount);
		if (outOffsets)
			for (size_t i = 0; i < inCount; ++i)
				outOffsets->push_back(int32_t(i));
		return true;
	}
	VLentConverter cnv(inCharSet);
	if (!cnv)
		return false;
	const UChar* source = inChars;
	const UChar* sourceLimit = inChars + inCount;
	size_t room = inCount * size_t(ucnv_getMaxCharSize(cnv.get())) + 16;
	ioBytes.resize(base + room);
	if (outOffsets)
		outOffsets->resize(room);
	char* target = ioBytes.data() + base;
	UErrorCode status = U_ZERO_ERROR;
	ucnv_fromUnicode(cnv.get(), &target, ioBytes.data() + ioBytes.size(), &source, sourceLimit, outOffsets ? outOffsets->data() : nullptr, true, &status);
	size_t written = size_t(target - (ioBytes.data() + base));
	ioBytes.resize(base + written);
	if (outOffsets)
		outOffsets->resize(written);
	return U_SUCCESS(status);
}

} // namespace

// --- Names and numbers

CharSet VTextConverters::GetCharSetFromName(const VString& inName)
{
	VString trimmed(inName);
	trimmed.TrimeSpaces();
	if (trimmed.IsEmpty())
		return VTC_UNKNOWN;
	std::string name = trimmed.ToUTF8();
	const NameTables& tables = GetNameTables();
	auto direct = tables.byFoldedName.find(FoldName(name));
	if (direct != tables.byFoldedName.end())
		return direct->second;
	UErrorCode status = U_ZERO_ERROR;
	const char* canonical = ucnv_getAlias(name.c_str(), 0, &status);
	if (U_FAILURE(status) || !canonical)
		return VTC_UNKNOWN;
	auto it = tables.byConverter.find(canonical);
	return it == tables.byConverter.end() ? VTC_UNKNOWN : it->second;
}

bool VTextConverters::GetNameFromCharSet(CharSet inCharSet, VString& outName)
{
	const CharSetInfo* info = FindInfo(inCharSet);
	if (!info) {
		outName.Clear();
		return false;
	}
	outName = info->name;
	return true;
}

CharSet VTextConverters::GetCharSetFromMIBEnum(sLONG inMIBEnum)
{
	if (inMIBEnum <= 0)
		return VTC_UNKNOWN;
	for (const CharSetInfo& info : kCharSets)
		if (info.mib == inMIBEnum)
			return info.code;
	return VTC_UNKNOWN;
}

sLONG VTextConverters::GetMIBEnumFromCharSet(CharSet inCharSet)
{
	const CharSetInfo* info = FindInfo(inCharSet);
	return info ? info->mib : 0;
}

void VTextConverters::EnumCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCodes)
{
	outNames.clear();
	outCodes.clear();
	for (const CharSetInfo& info : kCharSets) {
		if (info.alias || !IsCharSetAvailable(info.code))
			continue;
		outNames.emplace_back(info.name);
		outCodes.push_back(info.code);
	}
}

void VTextConverters::EnumWebCharsets(std::vector<VString>& outNames)
{
	outNames.clear();
	for (const CharSetInfo& info : kCharSets)
		if (info.web && !info.alias && IsCharSetAvailable(info.code))
			outNames.emplace_back(info.name);
}

CharSet VTextConverters::GetCharSetFromMacScript(sLONG inScript)
{
	switch (inScript) {
	case 0: return VTC_MacOSAnsi;
	case 1: return VTC_ShiftJIS;
	case 2: return VTC_Big5;
	case 3: return VTC_EUC_KR;
	case 6: return VTC_MacGreek;
	case 7: return VTC_MacCyrillic;
	case 25: return VTC_GB2312;
	case 29: return VTC_MacCentralEurope;
	default: return VTC_UNKNOWN;
	}
}

bool VTextConverters::IsCharSetAvailable(CharSet inCharSet)
{
	if (!FindInfo(inCharSet))
		return false;
	if (IsUTF16(inCharSet) || IsUTF32(inCharSet) || inCharSet == VTC_UTF_8 || OwnTableHigh(inCharSet))
		return true;
	// ICU's data may lack a converter whose name it knows.
	static std::mutex sMutex;
	static std::unordered_map<sLONG, bool> sAvailable;
	std::lock_guard<std::mutex> lock(sMutex);
	auto it = sAvailable.find(inCharSet);
	if (it != sAvailable.end())
		return it->second;
	bool ok = OpenConverter(inCharSet) != nullptr;
	sAvailable.emplace(inCharSet, ok);
	return ok;
}

// --- Byte-order marks

bool VTextConverters::ParseBOM(const void* inBytes, VSize inCount, VSize& outBOMSize, CharSet& outCharSet)
{
	const uBYTE* p = static_cast<const uBYTE*>(inBytes);
	outBOMSize = 0;
	outCharSet = VTC_UNKNOWN;
	if (!p)
		return false;
	// UTF-32LE first: its mark begins like UTF-16LE's.
	if (inCount >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) {
		outBOMSize = 4;
		outCharSet = VTC_UTF_32_SMALLENDIAN;
	} else if (inCount >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) {
		outBOMSize = 4;
		outCharSet = VTC_UTF_32_BIGENDIAN;
	} else if (inCount >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
		outBOMSize = 3;
		outCharSet = VTC_UTF_8;
	} else if (inCount >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
		outBOMSize = 2;
		outCharSet = VTC_UTF_16_BIGENDIAN;
	} else if (inCount >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
		outBOMSize = 2;
		outCharSet = VTC_UTF_16_SMALLENDIAN;
	}
	return outBOMSize != 0;
}

std::string VTextConverters::GetBOMForCharSet(CharSet inCharSet)
{
	if (inCharSet != VTC_UTF_8 && !IsUTF16(inCharSet) && !IsUTF32(inCharSet))
		return {};
	UniChar mark = 0xFEFF;
	std::string bytes;
	Encode(inCharSet, &mark, 1, bytes, nullptr);
	return bytes;
}

// --- Whole blocks

bool VTextConverters::ConvertToString(const void* inBytes, VSize inCount, CharSet inCharSet, VString& outText)
{
	std::u16string text;
	if ((inCount > 0 && !inBytes) || !FindInfo(inCharSet)) {
		outText.Clear();
		return false;
	}
	if (inCharSet == VTC_UTF_8 && inCount > 0)
		return DecodeUTF8IntoString(inBytes, inCount, outText, 0);
	if (inCount > 0 && !Decode(inCharSet, inBytes, inCount, text)) {
		outText.Clear();
		return false;
	}
	outText = VString(std::u16string_view(text));
	return true;
}

bool VTextConverters::ConvertUTF8ToString(const void* inBytes, VSize inCount, UniChar inLineEnd, VString& outText)
{
	if (inCount > 0 && !inBytes) {
		outText.Clear();
		return false;
	}
	return DecodeUTF8IntoString(inBytes, size_t(inCount), outText, inLineEnd);
}

bool VTextConverters::ConvertFromString(const UniChar* inChars, VIndex inCount, CharSet inCharSet, std::string& outBytes)
{
	outBytes.clear();
	if (!FindInfo(inCharSet) || (inCount > 0 && !inChars))
		return false;
	return Encode(inCharSet, inChars, inCount > 0 ? size_t(inCount) : 0, outBytes, nullptr);
}

// --- Converters

VRefPtr<VToUnicodeConverter> VTextConverters::RetainToUnicodeConverter(CharSet inCharSet)
{
	if (!IsCharSetAvailable(inCharSet))
		return nullptr;
	return VRefPtr<VToUnicodeConverter>::Make(inCharSet);
}

VRefPtr<VFromUnicodeConverter> VTextConverters::RetainFromUnicodeConverter(CharSet inCharSet)
{
	if (!IsCharSetAvailable(inCharSet))
		return nullptr;
	return VRefPtr<VFromUnicodeConverter>::Make(inCharSet);
}

struct VToUnicodeConverter::Impl {
	UConverterPtr converter; // opened once the byte order is known
	std::string pending; // bytes held back while a leading mark may still be coming
};

VToUnicodeConverter::VToUnicodeConverter(CharSet inCharSet)
	: fImpl(std::make_unique<Impl>())
	, fCharSet(inCharSet)
{
}

VToUnicodeConverter::~VToUnicodeConverter() = default;

void VToUnicodeConverter::Reset()
{
	fImpl->converter.reset();
	fImpl->pending.clear();
}

bool VToUnicodeConverter::Convert(const void* inBytes, VSize inCount, VString& ioText, bool inFlush)
{
	if (inCount > 0 && !inBytes)
		return false;
	const char* bytes = static_cast<const char*>(inBytes);
	if (const char16_t* high = OwnTableHigh(fCharSet)) {
		// One byte per character: nothing is ever left over.
		std::u16string out;
		DecodeWithTable(high, reinterpret_cast<const uBYTE*>(bytes), inCount, out);
		if (!out.empty())
			ioText.AppendUniChars(out.data(), VIndex(out.size()));
		return true;
	}
	std::string joined;
	if (!fImpl->converter) {
		// Native-order forms read a leading mark first; wait for enough bytes to see it.
		CharSet cs = fCharSet;
		if (fCharSet == VTC_UTF_16 || fCharSet == VTC_UTF_32) {
			joined = fImpl->pending;
			joined.append(bytes, inCount);
			size_t markSize = fCharSet == VTC_UTF_16 ? 2 : 4;
			if (joined.size() < markSize && !inFlush) {
				fImpl->pending = joined;
				return true;
			}
			const uBYTE* p = reinterpret_cast<const uBYTE*>(joined.data());
			size_t n = joined.size();
			cs = ResolveMark(fCharSet, p, n);
			joined.erase(0, joined.size() - n);
			fImpl->pending.clear();
			bytes = joined.data();
			inCount = joined.size();
		}
		fImpl->converter = OpenConverter(cs);
		if (!fImpl->converter)
			return false;
	}
	std::u16string out;
	DecodeWithICU(fImpl->converter.get(), bytes, inCount, inFlush, out);
	RepairSurrogates(out.data(), out.size());
	if (!out.empty())
		ioText.AppendUniChars(out.data(), VIndex(out.size()));
	if (inFlush)
		Reset();
	return true;
}

VFromUnicodeConverter::VFromUnicodeConverter(CharSet inCharSet)
	: fCharSet(inCharSet)
{
}

VFromUnicodeConverter::~VFromUnicodeConverter() = default;

bool VFromUnicodeConverter::ConvertRealloc(const UniChar* inChars, VIndex inCount, std::string& ioBytes)
{
	if (inCount <= 0)
		return true;
	if (!inChars)
		return false;
	return Encode(fCharSet, inChars, size_t(inCount), ioBytes, nullptr);
}

VSize VFromUnicodeConverter::Convert(const UniChar* inChars, VIndex inCount, VIndex* outCharsConsumed, void* outBuffer, VSize inBufferSize)
{
	if (outCharsConsumed)
		*outCharsConsumed = 0;
	if (inCount <= 0 || !inChars || !outBuffer || inBufferSize == 0)
		return 0;
	// The characters' offsets are only needed to cut a text that does not fit.
	std::string bytes;
	if (!Encode(fCharSet, inChars, size_t(inCount), bytes, nullptr))
		return 0;
	size_t cut = bytes.size();
	VIndex consumed = inCount;
	std::vector<int32_t> offsets;
	if (cut > inBufferSize) {
		bytes.clear();
		if (!Encode(fCharSet, inChars, size_t(inCount), bytes, &offsets))
			return 0;
		// Back up to the first byte of a character so that none is split.
		cut = inBufferSize;
		while (cut > 0 && (offsets[cut] < 0 || offsets[cut] == offsets[cut - 1]))
			--cut;
		consumed = cut > 0 ? offsets[cut] : 0;
	}
	std::memcpy(outBuffer, bytes.data(), cut);
	if (outCharsConsumed)
		*outCharsConsumed = consumed;
	return cut;
}

} // namespace ulmo

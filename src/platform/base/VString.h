#pragma once

// The toolkit's string: UTF-16 code units in a shared, reference-counted buffer that is
// copied only when a shared string is written (copy on write). Positions count from 1.

#include "platform/base/VValue.h"

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

class VString;
class VValueBag;
class VIntlMgr;
using VectorOfVString = std::vector<VString>;

// A shared buffer: this header, then capacity + 1 code units (the last one a terminator).
struct VStringBufferHeader {
	std::atomic<sLONG> refCount;
	VIndex capacity;
};

// Character sets of the text converters; the numbers are stored by callers.
enum CharSet : sLONG {
	VTC_UNKNOWN = 0,
	VTC_UTF_16 = 1, // native byte order
	VTC_UTF_16_BIGENDIAN = 2,
	VTC_UTF_16_SMALLENDIAN = 3,
	VTC_UTF_32 = 4, // native byte order
	VTC_UTF_32_BIGENDIAN = 5,
	VTC_UTF_32_SMALLENDIAN = 6,
	VTC_UTF_8 = 7,
	VTC_MacOSAnsi = 8, // the Mac character set (Mac Roman)
	VTC_Win32Ansi = 9, // Windows-1252
	VTC_US_ASCII = 10,
	VTC_ISO_8859_1 = 11, // same characters as VTC_ISO_8859_1_Web; its name maps to the web code

	// The Mac character set under the number that stored texts and resources carry.
	VTC_MacOSAnsi_Stored = -2,

	// Codes of the character sets reached by name; the ISO 8859 family runs from 1005 to 1019.
	VTC_ShiftJIS = 1000,
	VTC_ISO_2022_JP = 1001,
	VTC_Big5 = 1002,
	VTC_GB2312 = 1003,
	VTC_KOI8R = 1004,
	VTC_ISO_8859_1_Web = 1005,
	VTC_ISO_8859_2 = 1006,
	VTC_ISO_8859_3 = 1007,
	VTC_ISO_8859_4 = 1008,
	VTC_ISO_8859_5 = 1009,
	VTC_ISO_8859_6 = 1010,
	VTC_ISO_8859_7 = 1011,
	VTC_ISO_8859_8 = 1012,
	VTC_ISO_8859_9 = 1013,
	VTC_ISO_8859_10 = 1014,
	VTC_ISO_8859_11 = 1015,
	VTC_ISO_8859_13 = 1016,
	VTC_ISO_8859_14 = 1017,
	VTC_ISO_8859_15 = 1018,
	VTC_ISO_8859_16 = 1019,
	VTC_EUC_JP = 1020,
	VTC_EUC_KR = 1021,
	VTC_GBK = 1022,
	VTC_GB18030 = 1023,
	VTC_Windows1250 = 1024,
	VTC_Windows1251 = 1025,
	VTC_Windows1253 = 1026,
	VTC_Windows1254 = 1027,
	VTC_Windows1255 = 1028,
	VTC_Windows1256 = 1029,
	VTC_Windows1257 = 1030,
	VTC_Windows1258 = 1031,
	VTC_IBM437 = 1032,
	VTC_IBM850 = 1033,
	VTC_UTF_7 = 1034,
	VTC_KOI8U = 1035,
	VTC_Windows874 = 1036,
	VTC_Big5_HKSCS = 1037,
	VTC_ISO_2022_KR = 1038,
	VTC_ISO_2022_CN = 1039
};

class VString : public VValueSingle {
public:
	static const VString sEmpty;

	VString() = default;
	VString(const VString& inString)
		: VValueSingle(inString)
		, fChars(inString.fChars)
		, fLength(inString.fLength)
		, fCapacity(inString.fCapacity)
	{
		if (fChars)
			RetainBuffer(fChars);
	}
	VString(VString&& inString) noexcept
		: VValueSingle(inString)
		, fChars(inString.fChars)
		, fLength(inString.fLength)
		, fCapacity(inString.fCapacity)
	{
		inString.fChars = nullptr;
		inString.fLength = inString.fCapacity = 0;
	}
	// UTF-8 text.
	VString(const char* inUTF8);
	VString(std::string_view inUTF8);
	VString(const UniChar* inChars, VIndex inLength);
	explicit VString(std::u16string_view inChars);
	VString(UniChar inChar);
	~VString() override
	{
		if (fChars)
			ReleaseBuffer(fChars);
	}

	VString& operator=(const VString& inString);
	VString& operator=(VString&& inString) noexcept
	{
		if (this != &inString) {
			if (fChars)
				ReleaseBuffer(fChars);
			fChars = inString.fChars;
			fLength = inString.fLength;
			fCapacity = inString.fCapacity;
			fIsNull = inString.fIsNull;
			inString.fChars = nullptr;
			inString.fLength = inString.fCapacity = 0;
		}
		return *this;
	}
	VString& operator=(const char* inUTF8);

	// --- VValue
	ValueKind GetValueKind() const override { return VK_STRING; }
	VValue* Clone() const override { return new VString(*this); }
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	// --- VValueSingle: the text read or written as a number, a boolean or a date
	bool GetBoolean() const override;
	sLONG GetLong() const override;
	sLONG8 GetLong8() const override;
	Real GetReal() const override;
	void GetString(VString& outString) const override { outString = *this; }
	void FromBoolean(bool inValue) override;
	void FromLong(sLONG inValue) override;
	void FromLong8(sLONG8 inValue) override;
	void FromReal(Real inValue) override;
	void FromString(const VString& inString) override { *this = inString; }
	void FromValue(const VValueSingle& inValue) override;
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

	// --- Characters
	VIndex GetLength() const { return fLength; }
	bool IsEmpty() const { return fLength == 0; }
	const UniChar* GetCPointer() const { return fLength ? fChars : sEmptyChars; }
	std::u16string_view View() const { return std::u16string_view(GetCPointer(), size_t(fLength)); }
	// 1-based; 0 when out of range.
	UniChar GetUniChar(VIndex inIndex) const;
	UniChar operator[](VIndex inZeroBasedIndex) const { return fChars[inZeroBasedIndex]; }
	void SetUniChar(VIndex inIndex, UniChar inChar);

	void Clear();
	// Clear, except that a buffer shared with other strings stays referenced (unchanged): the
	// next assignment of one of them moves no count. For a value emptied and set again text
	// after text.
	void ClearKeepingSharedBuffer()
	{
		if (fChars && GetBufferRefCount(fChars) == 1)
			fChars[0] = 0;
		fLength = 0;
		fIsNull = false;
	}
	VString& Truncate(VIndex inLength);
	VString& Remove(VIndex inPos, VIndex inCount);
	VString& Insert(const VString& inString, VIndex inPos);
	VString& Insert(UniChar inChar, VIndex inPos);

	VString& AppendString(const VString& inString);
	VString& AppendUniChar(UniChar inChar);
	VString& AppendUniChars(const UniChar* inChars, VIndex inCount);
	VString& AppendUniCharRepeat(UniChar inChar, VIndex inCount);
	VString& AppendCString(const char* inUTF8);
	VString& AppendLong(sLONG inValue);
	VString& AppendLong8(sLONG8 inValue);
	VString& AppendReal(Real inValue);
	VString& operator+=(const VString& inString) { return AppendString(inString); }
	VString& operator+=(UniChar inChar) { return AppendUniChar(inChar); }
	VString& operator+=(const char* inUTF8) { return AppendCString(inUTF8); }

	// --- Writing in place: ensure room, write through the pointer, then Validate the length.
	// A string's buffer is private to it after these calls.
	bool EnsureSize(VIndex inMaxLength);
	VIndex GetEnsuredSize() const { return fCapacity; }
	// The buffer, with room for inMaxLength characters (and the string's own), or null when
	// that room cannot be allocated.
	UniChar* GetCPointerForWrite(VIndex inMaxLength = 0);
	// Fault simulation for tests: every buffer of inCapacity characters or more fails to
	// allocate, as when memory runs out; 0 disarms.
	static void SimulateAllocationFailureFrom(VIndex inCapacity);
	// Sets the length after a write in place; false when it exceeds the buffer, or the
	// characters are not well-formed UTF-16 (an unpaired surrogate).
	bool Validate(VIndex inNewLength);

	// --- Shared buffer access, for owners that keep the buffer pointer themselves.
	// The count lives just before the characters; the characters stay 0-terminated.
	static void RetainBuffer(const UniChar* inBuffer)
	{
		if (inBuffer)
			BufferHeader(inBuffer)->refCount.fetch_add(1, std::memory_order_relaxed);
	}
	static void ReleaseBuffer(const UniChar* inBuffer)
	{
		if (!inBuffer)
			return;
		std::atomic<sLONG>& count = BufferHeader(inBuffer)->refCount;
		// The last reference is dropped without a locked decrement: no other holder is left
		// to take one meanwhile.
		if (count.load(std::memory_order_acquire) == 1 || count.fetch_sub(1, std::memory_order_acq_rel) == 1)
			FreeBuffer(inBuffer);
	}
	static sLONG GetBufferRefCount(const UniChar* inBuffer)
	{
		return inBuffer ? BufferHeader(inBuffer)->refCount.load(std::memory_order_acquire) : 0;
	}
	static VIndex GetBufferCapacity(const UniChar* inBuffer) { return inBuffer ? BufferHeader(inBuffer)->capacity : 0; }
	// The buffer of the one unit inUnit, shared by the texts of that unit alone and kept to the
	// end of the process (never a holder's own, with no room to grow in place), with a
	// reference for the caller; null when no memory could be had.
	static const UniChar* RetainUnitBuffer(UniChar inUnit)
	{
		const UniChar* const buffer = sUnitBuffers[inUnit].load(std::memory_order_acquire);
		if (!buffer) [[unlikely]]
			return MakeUnitBuffer(inUnit);
		RetainBuffer(buffer);
		return buffer;
	}
	// A buffer (not null) made to hold inCapacity characters, its first inLength and the one
	// after them kept, its count of references carried over: the same buffer when it has the
	// room, else a new place (a large one moved without copying) and the old one gone, so the
	// caller updates every holder; null, the buffer as it was, when no memory could be had.
	static UniChar* MoveBuffer(UniChar* ioBuffer, VIndex inLength, VIndex inCapacity);
	// A buffer (not null) whose room past inLength characters is given back when it is a large
	// one (in place: the same buffer, its capacity lowered); the buffer as it was otherwise.
	static UniChar* FitBuffer(UniChar* ioBuffer, VIndex inLength);
	static VStringBufferHeader* BufferHeader(const UniChar* inBuffer)
	{
		return reinterpret_cast<VStringBufferHeader*>(const_cast<char*>(reinterpret_cast<const char*>(inBuffer)) - sizeof(VStringBufferHeader));
	}
	// The string's buffer with one more reference for the caller (null for an empty string).
	const UniChar* RetainBuffer() const
	{
		RetainBuffer(fChars);
		return fChars;
	}
	// Makes the string share a buffer that the caller keeps a reference to.
	void AssignBuffer(const UniChar* inBuffer, VIndex inLength);
	// Makes the string hold a buffer whose count already includes the string's reference
	// (the caller hands it over): no count changes.
	void AdoptBuffer(const UniChar* inBuffer, VIndex inLength)
	{
		if (fChars)
			ReleaseBuffer(fChars);
		fChars = const_cast<UniChar*>(inBuffer);
		fCapacity = GetBufferCapacity(inBuffer);
		fLength = !inBuffer ? 0 : inLength < fCapacity ? inLength : fCapacity;
	}
	// AdoptBuffer of a buffer (not null) whose capacity is inLength, its characters all the string's.
	void AdoptFullBuffer(const UniChar* inBuffer, VIndex inLength)
	{
		if (fChars)
			ReleaseBuffer(fChars);
		fChars = const_cast<UniChar*>(inBuffer);
		fCapacity = fLength = inLength;
	}
	// Whether the string references a buffer (an empty one may, with room kept).
	bool HoldsBuffer() const { return fChars != nullptr; }
	// Whether the string holds the buffer of inChars, whatever its length.
	bool HoldsBufferOf(const UniChar* inChars) const { return fChars == inChars; }

	// --- Substrings and search (positions 1-based; 0 when not found)
	void GetSubString(VIndex inFirst, VIndex inCount, VString& outResult) const;
	VString GetSubString(VIndex inFirst, VIndex inCount) const;
	VIndex FindUniChar(UniChar inChar, VIndex inStart = 1, bool inBackwards = false) const;
	// Without diacritics, comparison follows the collator (case and accents ignored);
	// with them, it is exact (code unit by code unit).
	VIndex Find(const VString& inPattern, VIndex inStart = 1, bool inDiacritical = false) const;
	VIndex FindRawString(const VString& inPattern, VIndex inStart = 1) const;
	bool BeginsWith(const VString& inPrefix, bool inDiacritical = false) const;
	bool EndsWith(const VString& inSuffix, bool inDiacritical = false) const;

	// Splits at each separator. Empty pieces are dropped unless inReturnEmptyStrings;
	// pieces are trimmed of spaces with inTrimSpaces. False when nothing comes out.
	bool GetSubStrings(const VString& inSeparator, VectorOfVString& outStrings, bool inReturnEmptyStrings = false, bool inTrimSpaces = false) const;
	bool GetSubStrings(UniChar inSeparator, VectorOfVString& outStrings, bool inReturnEmptyStrings = false, bool inTrimSpaces = false) const;
	// GetSubStrings's pieces of inText, each handed to inTake (with inContext) in order where
	// it stands in inText.
	static void VisitSubStrings(std::u16string_view inText, std::u16string_view inSeparator, bool inReturnEmptyStrings, bool inTrimSpaces, void (*inTake)(void* inContext, std::u16string_view inPiece),
		void* inContext);
	// At least as many as VisitSubStrings hands over (an empty text: none).
	static size_t CountSubStringsAtMost(std::u16string_view inText, std::u16string_view inSeparator);

	// --- Replacing
	// Replaces inCount characters at inPos with inReplacement.
	VString& Replace(const VString& inReplacement, VIndex inPos, VIndex inCount);
	// Replaces each occurrence of a character.
	void ExchangeAll(UniChar inOld, UniChar inNew);
	// Replaces up to inMaxCount occurrences (all when 0) of a text from inPos, compared as Find does.
	VIndex Exchange(const VString& inOld, const VString& inNew, VIndex inPos = 1, VIndex inMaxCount = 0, bool inDiacritical = false);
	VIndex ExchangeAll(const VString& inOld, const VString& inNew, bool inDiacritical = false) { return Exchange(inOld, inNew, 1, 0, inDiacritical); }
	VIndex ExchangeRawString(const VString& inOld, const VString& inNew, VIndex inPos = 1, VIndex inMaxCount = 0);
	// Converts every CR LF, LF and CR to the given end of line.
	void ConvertCarriageReturns(const VString& inEndOfLine);

	// --- Case and spaces
	void ToLowerCase();
	void ToUpperCase();
	void TrimeSpaces(); // leading and trailing white space
	void TrimeLeadingSpaces();
	void TrimeTrailingSpaces();

	// --- Comparison
	// Without diacritics (the default) case and accents do not count.
	CompareResult CompareToString(const VString& inString, bool inDiacritical = false) const;
	bool EqualToString(const VString& inString, bool inDiacritical = false) const;
	// Code unit by code unit.
	CompareResult CompareToStringRaw(const VString& inString) const;
	bool EqualToStringRaw(const VString& inString) const;
	bool EqualToUSASCIICString(const char* inASCII) const;
	// Pattern comparison: '@' in the pattern matches any run of characters, itself included.
	bool EqualToString_Like(const VString& inPattern, bool inDiacritical = false) const;
	CompareResult CompareToSameKind_Like(const VString& inPattern, bool inDiacritical = false) const;
	bool EqualToSameKind_Like(const VString& inPattern, bool inDiacritical = false) const { return EqualToString_Like(inPattern, inDiacritical); }
	bool operator==(const VString& inString) const { return EqualToStringRaw(inString); }
	bool operator!=(const VString& inString) const { return !EqualToStringRaw(inString); }
	bool operator==(const char* inUTF8) const;
	bool operator<(const VString& inString) const { return CompareToStringRaw(inString) == CR_SMALLER; }
	uLONG GetHashValue() const;

	// --- Numbers
	sLONG8 GetHexLong() const; // "0x", "$" and "#" prefixes accepted; 0 for non-hex text
	void FromHexLong(sLONG8 inValue, bool inWithPrefix = true); // upper-case digits, "0x" prefix
	void FromOsType(OsType inType);
	OsType GetOsType() const;

	// --- UTF-8 and other encodings
	std::string ToUTF8() const;
	void FromUTF8(const char* inBytes, VSize inLength);
	void FromUTF8(std::string_view inUTF8) { FromUTF8(inUTF8.data(), inUTF8.size()); }
	void FromCString(const char* inUTF8) { FromUTF8(std::string_view(inUTF8 ? inUTF8 : "")); }
	// Writes a 0-terminated UTF-8 copy into at most inBufferSize bytes (cut on a character
	// boundary); answers the bytes written, terminator excluded.
	VSize ToCString(char* outBuffer, VSize inBufferSize) const;
	// Bytes of a character set; see VTextConverters.
	bool FromBlock(const void* inBuffer, VSize inByteCount, CharSet inCharSet);
	VSize ToBlock(void* outBuffer, VSize inBufferSize, CharSet inCharSet, bool inWithTrailingZero = false, bool inWithLengthPrefix = false) const;

	// --- Escaping and encodings of text
	// Escapes &, <, >, " and ' for XML, and drops the characters XML 1.0 does not allow.
	void TranscodeToXML();
	// Replaces the five XML entities and numeric character references by their characters.
	void TranscodeFromXML();
	bool DecodeBase64(std::vector<uBYTE>& outBytes) const;
	void EncodeBase64(const void* inBytes, VSize inCount);

	// --- Formatting
	// Replaces each "{name}" placeholder by the bag's attribute of that name, as text;
	// placeholders the bag does not have stay as they are.
	void Format(const VValueBag& inParameters);
	// printf-style formatting with UTF-8 format text.
	static VString Printf(const char* inFormat, ...) __attribute__((format(printf, 1, 2)));
	VString& VPrintf(const char* inFormat, va_list inArgs);

	void Compose(const VString& inFirst, const VString& inSecond)
	{
		*this = inFirst;
		AppendString(inSecond);
	}

private:
	// The one-unit buffers made so far (RetainUnitBuffer's), each holding the table's reference.
	static std::atomic<const UniChar*> sUnitBuffers[0x10000];
	static const UniChar* MakeUnitBuffer(UniChar inUnit);

	void AssignChars(const UniChar* inChars, VIndex inLength);
	// Gives the string its own buffer of at least inCapacity units, keeping the characters.
	bool MakeWritable(VIndex inCapacity);
	void ReleaseOwnBuffer();
	// Gives back a buffer whose last reference was dropped.
	static void FreeBuffer(const UniChar* inBuffer);

	static const UniChar sEmptyChars[1];

	UniChar* fChars = nullptr; // null or a shared buffer's characters
	VIndex fLength = 0;
	VIndex fCapacity = 0;
};

inline VString operator+(const VString& a, const VString& b)
{
	VString r(a);
	r.AppendString(b);
	return r;
}

} // namespace ulmo

template <>
struct std::hash<ulmo::VString> {
	size_t operator()(const ulmo::VString& s) const noexcept { return s.GetHashValue(); }
};

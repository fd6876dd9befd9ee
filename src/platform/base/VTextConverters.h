#pragma once

// Character sets: their codes, names and IANA MIB numbers, byte-order marks, and the
// converters between bytes of a character set and UTF-16 text.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {

// The Mac sets of scripts other than Roman (codes after those of VString.h).
inline constexpr CharSet VTC_MacCyrillic = CharSet(1040);
inline constexpr CharSet VTC_MacCentralEurope = CharSet(1041);
inline constexpr CharSet VTC_MacGreek = CharSet(1042);

// Turns bytes of one character set into text. It keeps an incomplete character at the end
// of one call for the next one, so that a stream can be decoded in pieces.
class VToUnicodeConverter : public IRefCountable {
public:
	explicit VToUnicodeConverter(CharSet inCharSet);
	~VToUnicodeConverter() override;

	CharSet GetCharSet() const { return fCharSet; }
	// Appends the characters of the bytes to ioText. Malformed bytes give U+FFFD. With inFlush,
	// an incomplete character left at the end gives U+FFFD too and the converter starts afresh.
	virtual bool Convert(const void* inBytes, VSize inCount, VString& ioText, bool inFlush = true);
	void Reset();

private:
	struct Impl;
	std::unique_ptr<Impl> fImpl;
	CharSet fCharSet;
};

// Turns text into bytes of one character set; characters the set lacks become its
// substitute ('?' for the 8-bit sets).
class VFromUnicodeConverter : public IRefCountable {
public:
	explicit VFromUnicodeConverter(CharSet inCharSet);
	~VFromUnicodeConverter() override;

	CharSet GetCharSet() const { return fCharSet; }
	// Appends the bytes of the characters to ioBytes.
	virtual bool ConvertRealloc(const UniChar* inChars, VIndex inCount, std::string& ioBytes);
	// Writes as many whole characters as fit in the buffer; answers the bytes written and
	// sets *outCharsConsumed to the code units converted.
	virtual VSize Convert(const UniChar* inChars, VIndex inCount, VIndex* outCharsConsumed, void* outBuffer, VSize inBufferSize);

private:
	CharSet fCharSet;
};

class VTextConverters {
public:
	// The code of a character set name (IANA names and their aliases, any case); VTC_UNKNOWN
	// for a name no converter knows.
	static CharSet GetCharSetFromName(const VString& inName);
	// The preferred name of a code; false and an empty name for an unknown code.
	static bool GetNameFromCharSet(CharSet inCharSet, VString& outName);
	static CharSet GetCharSetFromMIBEnum(sLONG inMIBEnum);
	// 0 for a code without a MIB number.
	static sLONG GetMIBEnumFromCharSet(CharSet inCharSet);
	// Every known character set, in the order menus show them.
	static void EnumCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCodes);
	// Names of the character sets offered for web pages.
	static void EnumWebCharsets(std::vector<VString>& outNames);
	// The set of a Mac script code (0 Roman, 7 Cyrillic ...): its own Mac set, or for the
	// Far East scripts the double-byte set Apple's builds on; VTC_UNKNOWN for a script without one.
	static CharSet GetCharSetFromMacScript(sLONG inScript);
	// Whether texts can be converted to and from the character set here.
	static bool IsCharSetAvailable(CharSet inCharSet);

	// When the bytes begin with a byte-order mark: its character set and size in bytes.
	static bool ParseBOM(const void* inBytes, VSize inCount, VSize& outBOMSize, CharSet& outCharSet);
	// The mark's bytes for a Unicode character set (empty for others).
	static std::string GetBOMForCharSet(CharSet inCharSet);

	// Converters; null for an unknown or unavailable character set.
	static VRefPtr<VToUnicodeConverter> RetainToUnicodeConverter(CharSet inCharSet);
	static VRefPtr<VFromUnicodeConverter> RetainFromUnicodeConverter(CharSet inCharSet);
	// The character set of file names and of the terminal: UTF-8 on this system.
	static CharSet GetNativeCharSet() { return VTC_UTF_8; }
	static VRefPtr<VFromUnicodeConverter> GetNativeFromUnicodeConverter() { return RetainFromUnicodeConverter(GetNativeCharSet()); }

	// Whole-block conversions. Malformed input becomes U+FFFD; false for an unknown set, or
	// when the text's buffer cannot be allocated.
	static bool ConvertToString(const void* inBytes, VSize inCount, CharSet inCharSet, VString& outText);
	// UTF-8 with every line end (CR, LF, CR LF) made inLineEnd in the same pass; 0 keeps them.
	static bool ConvertUTF8ToString(const void* inBytes, VSize inCount, UniChar inLineEnd, VString& outText);
	static bool ConvertFromString(const UniChar* inChars, VIndex inCount, CharSet inCharSet, std::string& outBytes);
};

} // namespace ulmo

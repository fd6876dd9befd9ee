/*
 * Keeps a delimiter or padding setting in step between its raw bytes, a popup position and an
 * editable text. The static tables give the popup rows, and the same row order fills the dialog
 * array and yields the 1-based position found for a set of bytes. Formatting and parsing are
 * inverses for up to three bytes when both get the same notation. Parsing accepts malformed codes
 * and still returns bytes, so the range check is the strict test of what was typed. Nothing here
 * keeps state between calls.
 */
#include "importexport/editor/DelimiterControls.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "platform/base/VURLEscapes.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace ulmo;

namespace {

// Row order is popup order, and the "Other" row must stay last because the lookup returns the row
// count when nothing matches. The empty string is a real value, distinct from the null of "Other".
constexpr DelimiterEntry kFieldEntries[] = {
	{ "ImpExp_Delimiter_Tab", "\t" },
	{ "ImpExp_Delimiter_Semicolon", ";" },
	{ "ImpExp_Delimiter_Comma", "," },
	{ "ImpExp_Delimiter_Space", " " },
	{ "ImpExp_Delimiter_None", "" },
	{ "ImpExp_Delimiter_Other", nullptr },
};
constexpr DelimiterEntry kRecordEntries[] = {
	{ "ImpExp_Delimiter_Return", "\r" },
	{ "ImpExp_Delimiter_Return_Linefeed", "\r\n" },
	{ "ImpExp_Delimiter_Linefeed", "\n" },
	{ "ImpExp_Delimiter_None", "" },
	{ "ImpExp_Delimiter_Other", nullptr },
};
// With no "None" row here, empty bytes resolve to "Other", position 2.
constexpr DelimiterEntry kAlphaPaddingEntries[] = {
	{ "ImpExp_Delimiter_Space", " " },
	{ "ImpExp_Delimiter_Other", nullptr },
};
constexpr DelimiterEntry kNumberPaddingEntries[] = {
	{ "ImpExp_Delimiter_Space", " " },
	{ "ImpExp_Delimiter_Zero", "0" },
	{ "ImpExp_Delimiter_Other", nullptr },
};

// One piece of a delimiter text as its byte.
uBYTE ParsePiece(const VString& inPiece, sLONG inNotation)
{
	if (inPiece.IsEmpty())
		return 0;
	if (inNotation == kDelimiterAsDecimal) {
		uLONG value = 0;
		// Characters that are not digits are skipped, so "1x2" gives 12; "300" runs 3, 30, 44.
		for (VIndex i = 0; i < inPiece.GetLength(); ++i) {
			if (inPiece[i] >= '0' && inPiece[i] <= '9')
				value = (value * 10 + uLONG(inPiece[i] - '0')) % 256;
		}
		return uBYTE(value);
	}
	if (inNotation == kDelimiterAsHexadecimal) {
		uLONG value = 0;
		// Unlike in decimal, a bad character still shifts the value: "1G" gives 0x10. The mask
		// keeps the last two digits, so "123" gives 0x23.
		for (VIndex i = 0; i < inPiece.GetLength(); ++i)
			value = (value * 16 + uLONG(inPiece[i] < 0x80 ? std::max(0, HexDigitValue(char(inPiece[i]))) : 0)) & 0xFF;
		return uBYTE(value);
	}
	std::string bytes(4, '\0');
	VString first;
	first.AppendUniChar(inPiece[0]);
	VSize written = first.ToBlock(bytes.data(), bytes.size(), VTC_MacOSAnsi);
	return written > 0 ? uBYTE(bytes[0]) : uBYTE('?');
}

} // namespace

const DelimiterTable kFieldDelimiterTable = { kFieldEntries, std::size(kFieldEntries) };
const DelimiterTable kRecordDelimiterTable = { kRecordEntries, std::size(kRecordEntries) };
const DelimiterTable kFileDelimiterTable = { kRecordEntries, std::size(kRecordEntries) };
const DelimiterTable kAlphaPaddingTable = { kAlphaPaddingEntries, std::size(kAlphaPaddingEntries) };
const DelimiterTable kNumericPaddingTable = { kNumberPaddingEntries, std::size(kNumberPaddingEntries) };
const DelimiterTable kDatePaddingTable = { kNumberPaddingEntries, std::size(kNumberPaddingEntries) };

void FillArrayFromKeyTable(VQzDialog& ioDialog, const char* inArray, const DelimiterTable& inTable)
{
	std::vector<VString> texts;
	for (size_t i = 0; i < inTable.fCount; ++i) {
		VString text;
		// Falling back to the key keeps one array element per row, so positions still match the
		// table.
		if (!LocalizeXliffKeyC(inTable.fEntries[i].fKey, text))
			text = VString(inTable.fEntries[i].fKey);
		texts.push_back(text);
	}
	FillDialogTextArray(ioDialog.GetDialogRecord(), inArray, texts);
}

size_t FindDelimiterEntry(const DelimiterTable& inTable, const std::string& inBytes)
{
	for (size_t i = 0; i < inTable.fCount; ++i) {
		// The null test comes first because comparing a std::string with a null pointer is
		// undefined. In the field table ";" gives 2 and "|" gives 6.
		if (inTable.fEntries[i].fValue && inBytes == inTable.fEntries[i].fValue)
			return i + 1;
	}
	return inTable.fCount;
}

VString FormatDelimiterText(const std::string& inBytes, sLONG inNotation)
{
	VString text;
	if (inNotation != kDelimiterAsDecimal && inNotation != kDelimiterAsHexadecimal) {
		(void)text.FromBlock(inBytes.data(), inBytes.size(), VTC_MacOSAnsi);
		return text;
	}
	static const char kHex[] = "0123456789ABCDEF";
	for (size_t i = 0; i < inBytes.size(); ++i) {
		if (i > 0)
			text.AppendUniChar('/');
		// Going through an unsigned byte keeps values from 0x80 up from turning negative where
		// char is signed, which would break the kHex indexes. CR LF shows as "13/10" or "0D/0A".
		const uBYTE byte = uBYTE(inBytes[i]);
		if (inNotation == kDelimiterAsDecimal) {
			text.AppendLong(byte);
		} else {
			text.AppendUniChar(UniChar(kHex[byte >> 4]));
			text.AppendUniChar(UniChar(kHex[byte & 0xF]));
		}
	}
	return text;
}

std::string ParseDelimiterText(const VString& inText, sLONG inNotation)
{
	std::string bytes;
	// Without this return, empty text in a code notation would yield one zero byte.
	if (inText.IsEmpty())
		return bytes;
	VString piece;
	if (inNotation != kDelimiterAsDecimal && inNotation != kDelimiterAsHexadecimal) {
		// Each character is one byte, "/" too: the text reads back as it was shown.
		for (VIndex i = 0; i < inText.GetLength() && bytes.size() < kMaxDelimiterBytes; ++i) {
			piece.Clear();
			piece.AppendUniChar(inText[i]);
			bytes.push_back(char(ParsePiece(piece, kDelimiterAsCharacters)));
		}
		return bytes;
	}
	// The loop runs one step past the end to flush the last piece. "13/" therefore gives 13 and 0,
	// and a fourth piece is dropped.
	for (VIndex i = 0; i <= inText.GetLength() && bytes.size() < kMaxDelimiterBytes; ++i) {
		if (i == inText.GetLength() || inText[i] == '/') {
			bytes.push_back(char(ParsePiece(piece, inNotation)));
			piece.Clear();
		} else {
			piece.AppendUniChar(inText[i]);
		}
	}
	return bytes;
}

bool IsDelimiterTextInRange(const VString& inText, sLONG inNotation)
{
	if (inNotation != kDelimiterAsDecimal && inNotation != kDelimiterAsHexadecimal) {
		if (size_t(inText.GetLength()) > kMaxDelimiterBytes)
			return false;
		for (VIndex i = 0; i < inText.GetLength(); ++i) {
			VString one;
			one.AppendUniChar(inText[i]);
			char byte = 0;
			// A "?" coming from another character is taken as the converter's substitute, so that
			// character is refused while a typed "?" passes.
			if (one.ToBlock(&byte, 1, VTC_MacOSAnsi) != 1 || (byte == '?' && inText[i] != '?'))
				return false;
		}
		return true;
	}
	size_t pieces = 0;
	size_t digits = 0;
	uLONG value = 0;
	for (VIndex i = 0; i <= inText.GetLength(); ++i) {
		if (i == inText.GetLength() || inText[i] == '/') {
			// Empty pieces are refused, so empty text fails in the code notations although it
			// passes as characters.
			if (digits == 0 || ++pieces > kMaxDelimiterBytes)
				return false;
			digits = 0;
			value = 0;
			continue;
		}
		const UniChar c = inText[i];
		const int digit = inNotation == kDelimiterAsDecimal ? (c >= '0' && c <= '9' ? c - '0' : -1) : (c < 0x80 ? HexDigitValue(char(c)) : -1);
		value = value * (inNotation == kDelimiterAsDecimal ? 10 : 16) + uLONG(digit);
		// A digit of -1 has already wrapped the value above, but it is rejected first. Decimal
		// "256" fails on value and "0255" on its fourth digit.
		if (digit < 0 || ++digits > (inNotation == kDelimiterAsDecimal ? 3u : 2u) || value > 255)
			return false;
	}
	return true;
}

sLONG ClassifyRecordDelimiter(const std::string& inBytes)
{
	if (inBytes == "\r")
		return 1;
	if (inBytes == "\r\n")
		return 2;
	if (inBytes == "\n")
		return 3;
	return 4;
}

/*
 * Turns JSON text, held as UTF-8 bytes or as UTF-16, into a VJSONValue. The static helpers build a
 * VJSONImporter; its Parse clears the previous results and runs a VJSONTextParser of the matching
 * character type. There one cursor, fPos, moves through the text, while ParseValue chooses by the
 * next character and recurses through ParseObject and ParseArray. Errors go through Fail, which
 * writes code, position and message into the importer, and a false result then unwinds the levels.
 * Parse finally raises the error with that message.
 */
#include "platform/base/VJSONImporter.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStackCheck.h"
#include "platform/base/VMemoryBuffer.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace ulmo {

const VString VJSONImporter::sNameOfThePropertyWithPathsAndLines("__pathsAndLines");

VJSONImporter::VJSONImporter(const VString& inText, sLONG inOptions)
	: fText(inText)
	, fIsUTF8(false)
	, fOptions(inOptions)
{}

VJSONImporter::VJSONImporter(std::string_view inUTF8, sLONG inOptions)
	: fUTF8(inUTF8)
	, fIsUTF8(true)
	, fOptions(inOptions)
{}

// One pass over the text, recursive descent with a depth limit. CharT is char for UTF-8
// bytes and char16_t for UTF-16 code units.
template <class CharT>
class VJSONTextParser {
public:
	VJSONTextParser(VJSONImporter& inImporter, const CharT* inBegin, const CharT* inEnd)
		: fImporter(inImporter)
		, fBegin(inBegin)
		, fPos(inBegin)
		, fEnd(inEnd)
		, fOptions(inImporter.fOptions)
	{
		if (fOptions & JSON_IMPORT_TRACK_PATHS)
			fPaths.Adopt(new VJSONObject);
	}

	VError Run(VJSONValue& outValue)
	{
		SkipBOM();
		if (!SkipSpace())
			return fError;
		if (fPos == fEnd)
			return Fail(VE_JSON_UNEXPECTED_END, "no value");
		if (!ParseValue(outValue, 0))
			return fError;
		if (!SkipSpace())
			return fError;
		if (fPos != fEnd)
			return Fail(VE_JSON_SYNTAX_ERROR, "unexpected text after the value");
		// The table of lines is handed over only once the whole text is accepted. After a failure
		// fPathsLines stays undefined, as Parse set it.
		if (fPaths)
			fImporter.fPathsLines.SetObject(fPaths.Get());
		return VE_OK;
	}

	VError GetError() const { return fError; }

private:
	VError Fail(VError inError, const char* inWhat)
	{
		if (fError != VE_OK)
			return fError; // the first failure is the one reported
		fError = inError;
		size_t offset = size_t(fPos - fBegin);
		sLONG line = 1, column = 1;
		for (const CharT* p = fBegin; p < fPos; ++p) {
			if (*p == '\n') {
				++line;
				column = 1;
			} else if (sizeof(CharT) == 2 || (uBYTE(*p) & 0xC0) != 0x80)
				++column; // continuation bytes of UTF-8 belong to the character before
		}
		fImporter.fError = inError;
		fImporter.fErrorOffset = offset;
		fImporter.fErrorLine = line;
		fImporter.fErrorColumn = column;
		VString message = VString::Printf("line %d, column %d: %s", int(line), int(column), inWhat);
		if (fPos < fEnd && inError == VE_JSON_SYNTAX_ERROR) {
			message.AppendCString(" (found ");
			char32_t c = char32_t(*fPos);
			// Where char is signed, a byte of 0x80 or more widens to a huge value, fails this test
			// and is printed as its byte code.
			if (c >= 0x20 && c < 0x7F) {
				message.AppendUniChar(u'\'');
				message.AppendUniChar(UniChar(c));
				message.AppendUniChar(u'\'');
			} else
				message.AppendString(VString::Printf("code %u", unsigned(sizeof(CharT) == 1 ? uBYTE(c) : c)));
			message.AppendUniChar(u')');
		}
		fImporter.fErrorMessage = message;
		return fError;
	}

	void SkipBOM()
	{
		if (!(fOptions & JSON_IMPORT_SKIP_BOM))
			return;
		if constexpr (sizeof(CharT) == 1) {
			if (fEnd - fPos >= 3 && uBYTE(fPos[0]) == 0xEF && uBYTE(fPos[1]) == 0xBB && uBYTE(fPos[2]) == 0xBF)
				fPos += 3;
		} else if (fPos < fEnd && *fPos == 0xFEFF)
			++fPos;
	}

	// False on an unterminated comment.
	bool SkipSpace()
	{
		for (;;) {
			while (fPos < fEnd) {
				CharT c = *fPos;
				// Strings refuse raw newlines, so this loop and the one for block comments meet
				// every line break and fLine stays right.
				if (c == '\n')
					++fLine;
				else if (c != ' ' && c != '\t' && c != '\r')
					break;
				++fPos;
			}
			if (fPos + 1 < fEnd && *fPos == '/' && (fOptions & JSON_IMPORT_ALLOW_COMMENTS)) {
				if (fPos[1] == '/') {
					// Stops on the newline, not after it, so that the loop above counts the line.
					while (fPos < fEnd && *fPos != '\n')
						++fPos;
					continue;
				}
				if (fPos[1] == '*') {
					const CharT* start = fPos;
					// Both opening characters are passed first, so the star of the opening cannot
					// also serve as the start of the closing mark.
					fPos += 2;
					while (fPos + 1 < fEnd && !(fPos[0] == '*' && fPos[1] == '/')) {
						if (*fPos == '\n')
							++fLine;
						++fPos;
					}
					if (fPos + 1 >= fEnd) {
						// Back to the opening, so that the error points at the comment and not at
						// the end of the text.
						fPos = start;
						Fail(VE_JSON_UNEXPECTED_END, "unterminated comment");
						return false;
					}
					fPos += 2;
					continue;
				}
			}
			return true;
		}
	}

	// Text shorter than the word is still compared: "tru" at the end of the text is an unexpected
	// end, but "[nu]" is a syntax error at the bracket. What follows the word is left to the
	// caller, so "truex" is refused there, at the x.
	bool Literal(const char* inWord, size_t inLength)
	{
		if (size_t(fEnd - fPos) < inLength) {
			for (const CharT* p = fPos; p < fEnd; ++p) {
				if (CharT(inWord[p - fPos]) != *p) {
					fPos = p;
					Fail(VE_JSON_SYNTAX_ERROR, "unknown word");
					return false;
				}
			}
			fPos = fEnd;
			Fail(VE_JSON_UNEXPECTED_END, "text ends inside a word");
			return false;
		}
		for (size_t i = 0; i < inLength; ++i) {
			if (fPos[i] != CharT(inWord[i])) {
				fPos += i;
				Fail(VE_JSON_SYNTAX_ERROR, "unknown word");
				return false;
			}
		}
		fPos += inLength;
		return true;
	}

	// Called before a value is read and after the spaces are skipped, so the line is that of the
	// value's first character. For {"a":[10,{"b":true}]} the names recorded are a, a[0], a[1] and
	// a[1].b; the root has an empty path and is not recorded.
	void Record(sLONG inLine)
	{
		if (fPaths && !fPath.empty())
			fPaths->SetProperty(VString(std::u16string_view(fPath)), VJSONValue(Real(inLine)));
	}

	bool ParseValue(VJSONValue& outValue, sLONG inDepth)
	{
		if (fPos == fEnd) {
			Fail(VE_JSON_UNEXPECTED_END, "text ends where a value is expected");
			return false;
		}
		Record(fLine);
		switch (*fPos) {
			case '{':
				return ParseObject(outValue, inDepth);
			case '[':
				return ParseArray(outValue, inDepth);
			case '"':
				return ParseStringValue(outValue);
			case 't':
				if (!Literal("true", 4))
					return false;
				outValue.SetBool(true);
				return true;
			case 'f':
				if (!Literal("false", 5))
					return false;
				outValue.SetBool(false);
				return true;
			case 'n':
				if (!Literal("null", 4))
					return false;
				outValue.SetNull();
				return true;
			case 'u':
				// The writer's word for undefined values (outside standard JSON).
				if (!Literal("undefined", 9))
					return false;
				outValue.SetUndefined();
				return true;
			default:
				if (*fPos == '-' || (*fPos >= '0' && *fPos <= '9'))
					return ParseNumber(outValue);
				Fail(VE_JSON_SYNTAX_ERROR, "a value is expected");
				return false;
		}
	}

	// Kept out of the recursive functions, whose stack frames stay small: every level of
	// nesting costs one of each.
	__attribute__((noinline)) bool ParseStringValue(VJSONValue& outValue)
	{
		VString s;
		if (!ParseString(s))
			return false;
		sLONG8 ms;
		// A date as short as YYYY-MM-DD already takes 10 characters, so shorter strings skip the
		// attempt. Text that ParseISODate refuses stays a string.
		if ((fOptions & JSON_IMPORT_DATES) && s.GetLength() >= 10 && VJSONValue::ParseISODate(s.View(), ms))
			outValue.SetDate(ms);
		else
			outValue.SetString(s);
		return true;
	}

	// inPlace: the member's position in its object.
	__attribute__((noinline)) bool ParseMemberName(VString& outName, size_t inPlace)
	{
		return ParseName(outName, inPlace);
	}

	// Takes the members from inFirst to the top, then cuts the stack back so that the enclosing
	// object finds its own member last again. For {"a":1,"b":{"c":2}} the inner object starts at
	// 2, because a and b are already there; it takes c alone, and b is then last to receive the
	// value.
	__attribute__((noinline)) void MakeObject(size_t inFirst, VJSONValue& outValue)
	{
		VRefPtr<VJSONObject> object(VJSONObject::New(VIndex(fMembers.size() - inFirst)), false);
		for (size_t i = inFirst; i < fMembers.size(); ++i)
			object->FillProperty(std::move(fMembers[i].first), std::move(fMembers[i].second));
		fMembers.resize(inFirst);
		outValue.SetObject(object.Get());
	}

	// Works like MakeObject, except that an element is pushed only when its value is complete: for
	// [1,[2,3]] the inner array starts at 1, takes 2 and 3 and leaves the 1 in place.
	__attribute__((noinline)) void MakeArray(size_t inFirst, VJSONValue& outValue)
	{
		VRefPtr<VJSONArray> array(new VJSONArray, false);
		array->GetValues().assign(std::make_move_iterator(fElements.begin() + std::ptrdiff_t(inFirst)), std::make_move_iterator(fElements.end()));
		fElements.resize(inFirst);
		outValue.SetArray(array.Get());
	}

	__attribute__((noinline)) void PushPathIndex(size_t inIndex)
	{
		fPath += u'[';
		std::string index = std::to_string(inIndex);
		fPath.append(index.begin(), index.end());
		fPath += u']';
	}

	bool ParseObject(VJSONValue& outValue, sLONG inDepth)
	{
		// The outermost value has depth 0, so at most kJSONMaxDepth objects and arrays nest. The
		// stack test can refuse earlier.
		if (inDepth >= kJSONMaxDepth || !HasStackForRecursion()) {
			Fail(VE_JSON_TOO_DEEP, "values are nested too deeply");
			return false;
		}
		++fPos; // '{'
		if (!SkipSpace())
			return false;
		if (fPos < fEnd && *fPos == '}') {
			++fPos;
			outValue.SetObject(VRefPtr<VJSONObject>(new VJSONObject, false).Get());
			return true;
		}
		// Members gather on a stack shared by all levels, so that each object is made at its
		// final size.
		size_t first = fMembers.size();
		size_t pathLength = fPath.size();
		for (;;) {
			if (fPos == fEnd) {
				Fail(VE_JSON_UNEXPECTED_END, "text ends inside an object");
				return false;
			}
			if (*fPos != '"') {
				Fail(VE_JSON_SYNTAX_ERROR, "a property name in double quotes is expected");
				return false;
			}
			fMembers.emplace_back();
			if (!ParseMemberName(fMembers.back().first, fMembers.size() - 1 - first))
				return false;
			if (!SkipSpace())
				return false;
			if (fPos == fEnd) {
				Fail(VE_JSON_UNEXPECTED_END, "text ends inside an object");
				return false;
			}
			if (*fPos != ':') {
				Fail(VE_JSON_SYNTAX_ERROR, "':' is expected after a property name");
				return false;
			}
			++fPos;
			if (!SkipSpace())
				return false;
			// The path grows by this member for the time its value is read, then is cut back to
			// pathLength for the next one. With nothing before it the name gets no point; in an
			// object inside a root array it becomes [0].a.
			if (fPaths) {
				if (pathLength)
					fPath += u'.';
				fPath.append(fMembers.back().first.View());
			}
			// The value is parsed into a local: the members stack may grow meanwhile.
			VJSONValue value;
			if (!ParseValue(value, inDepth + 1))
				return false;
			if (fPaths)
				fPath.resize(pathLength);
			fMembers[fMembers.size() - 1].second = std::move(value);
			if (!SkipSpace())
				return false;
			if (fPos == fEnd) {
				Fail(VE_JSON_UNEXPECTED_END, "text ends inside an object");
				return false;
			}
			if (*fPos == '}') {
				++fPos;
				break;
			}
			if (*fPos != ',') {
				Fail(VE_JSON_SYNTAX_ERROR, "',' or '}' is expected");
				return false;
			}
			// The loop starts by requiring a quote, so a comma before the closing brace, as in
			// {"a":1,}, is refused at the brace.
			++fPos;
			if (!SkipSpace())
				return false;
		}
		MakeObject(first, outValue);
		return true;
	}

	bool ParseArray(VJSONValue& outValue, sLONG inDepth)
	{
		if (inDepth >= kJSONMaxDepth || !HasStackForRecursion()) {
			Fail(VE_JSON_TOO_DEEP, "values are nested too deeply");
			return false;
		}
		++fPos; // '['
		if (!SkipSpace())
			return false;
		if (fPos < fEnd && *fPos == ']') {
			++fPos;
			outValue.SetArray(VRefPtr<VJSONArray>(new VJSONArray, false).Get());
			return true;
		}
		size_t first = fElements.size();
		size_t pathLength = fPath.size();
		for (;;) {
			if (fPaths)
				PushPathIndex(fElements.size() - first);
			VJSONValue value;
			if (!ParseValue(value, inDepth + 1))
				return false;
			if (fPaths)
				fPath.resize(pathLength);
			// Tested before the push: an array of exactly kMaxCount elements passes and one more
			// fails.
			if (fElements.size() - first >= VJSONArray::kMaxCount) {
				Fail(VE_MEMORY_FULL, "too many elements");
				return false;
			}
			fElements.push_back(std::move(value));
			if (!SkipSpace())
				return false;
			if (fPos == fEnd) {
				Fail(VE_JSON_UNEXPECTED_END, "text ends inside an array");
				return false;
			}
			if (*fPos == ']') {
				++fPos;
				break;
			}
			if (*fPos != ',') {
				Fail(VE_JSON_SYNTAX_ERROR, "',' or ']' is expected");
				return false;
			}
			// A value must follow the comma: in [1,] ParseValue meets the bracket and refuses it.
			++fPos;
			if (!SkipSpace())
				return false;
		}
		MakeArray(first, outValue);
		return true;
	}

	static int HexDigit(CharT c)
	{
		if (c >= '0' && c <= '9')
			return int(c - '0');
		if (c >= 'a' && c <= 'f')
			return int(c - 'a' + 10);
		if (c >= 'A' && c <= 'F')
			return int(c - 'A' + 10);
		return -1;
	}

	// Four hex digits after "\u"; fPos is on the first digit.
	bool ReadHex4(char16_t& outUnit)
	{
		if (fEnd - fPos < 4) {
			for (const CharT* p = fPos; p < fEnd; ++p) {
				if (HexDigit(*p) < 0) {
					fPos = p;
					Fail(VE_JSON_SYNTAX_ERROR, "four hex digits are expected after \\u");
					return false;
				}
			}
			fPos = fEnd;
			Fail(VE_JSON_UNEXPECTED_END, "text ends inside a string");
			return false;
		}
		unsigned v = 0;
		for (int i = 0; i < 4; ++i) {
			int d = HexDigit(fPos[i]);
			if (d < 0) {
				fPos += i;
				Fail(VE_JSON_SYNTAX_ERROR, "four hex digits are expected after \\u");
				return false;
			}
			// For the digits 00e9 v goes through 0, 0, 14 and 233, which is U+00E9.
			v = v * 16 + unsigned(d);
		}
		fPos += 4;
		outUnit = char16_t(v);
		return true;
	}

	// True for what can be copied unit for unit. Bytes from 0x80 up and surrogates are excluded,
	// so that they reach the decoding and the checks in ParseString.
	static bool IsPlain(CharT c)
	{
		if constexpr (sizeof(CharT) == 1)
			return uBYTE(c) >= 0x20 && uBYTE(c) < 0x80 && c != '"' && c != '\\';
		else
			return c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF);
	}

	// Property names repeat from object to object: a name without escapes is looked up among
	// those already read, so that all share one buffer.
	bool ParseName(VString& outName, size_t inPlace)
	{
		const CharT* run = fPos + 1;
		const CharT* p = run;
		// The scan may take 65 characters, one more than the limit, which tells a name of exactly
		// 64 from a longer one. fPos has not moved, so ParseString can start again from the
		// opening quote.
		while (p < fEnd && IsPlain(*p) && p - run <= kMaxCachedName)
			++p;
		if (p == fEnd || *p != '"' || p - run > kMaxCachedName)
			return ParseString(outName);
		const size_t length = size_t(p - run);
		// The name met last at that place of an object first: objects side by side mostly have
		// the same names in the same order.
		VString& recent = fRecentNames[inPlace < kRecentNames ? inPlace : kRecentNames - 1];
		// The name is plain, so each CharT stands for one UTF-16 unit and equal lengths can be
		// compared unit by unit. Places 0 to 10 have a slot each; later places share slot 11.
		if (size_t(recent.GetLength()) == length && std::equal(run, p, recent.GetCPointer(), [](CharT a, UniChar b) { return UniChar(std::make_unsigned_t<CharT>(a)) == b; })) {
			outName = recent;
			fPos = p + 1;
			return true;
		}
		std::basic_string_view<CharT> key(run, length);
		auto it = fNames.find(key);
		if (it != fNames.end()) {
			outName = it->second;
			recent = it->second;
			fPos = p + 1;
			return true;
		}
		if (!ParseString(outName))
			return false;
		// Once the map is full, new names still parse but are remembered only in the recent slot.
		// This bounds the memory used by text with endless different names.
		if (fNames.size() < kMaxCachedNames)
			fNames.emplace(key, outName);
		recent = outName;
		return true;
	}

	// fPos is on the opening quote.
	bool ParseString(VString& outString)
	{
		const CharT* open = fPos;
		++fPos;
		const CharT* run = fPos;
		while (fPos < fEnd && IsPlain(*fPos))
			++fPos;
		if (fPos < fEnd && *fPos == '"') {
			// Common case: nothing to decode.
			if (run == fPos)
				outString.Clear();
			else if constexpr (sizeof(CharT) == 1) {
				UniChar* chars = outString.GetCPointerForWrite(VIndex(fPos - run));
				if (!chars) {
					Fail(VE_MEMORY_FULL, "string too long");
					return false;
				}
				for (const CharT* p = run; p < fPos; ++p)
					*chars++ = UniChar(uBYTE(*p));
				outString.Validate(VIndex(fPos - run));
			} else
				outString = VString(std::u16string_view(run, size_t(fPos - run)));
			++fPos;
			return true;
		}
		// The plain run is taken over as it is, and decoding continues at the character that
		// stopped the scan.
		fScratch.assign(run, fPos);
		while (fPos < fEnd) {
			CharT c = *fPos;
			if (c == '"') {
				++fPos;
				outString = VString(std::u16string_view(fScratch));
				return true;
			}
			if (c == '\\') {
				if (++fPos == fEnd)
					break;
				switch (*fPos++) {
					case '"': fScratch += u'"'; break;
					case '\\': fScratch += u'\\'; break;
					case '/': fScratch += u'/'; break;
					case 'b': fScratch += u'\b'; break;
					case 'f': fScratch += u'\f'; break;
					case 'n': fScratch += u'\n'; break;
					case 'r': fScratch += u'\r'; break;
					case 't': fScratch += u'\t'; break;
					case 'u': {
						char16_t unit;
						if (!ReadHex4(unit))
							return false;
						if (unit >= 0xD800 && unit <= 0xDBFF && fEnd - fPos >= 6 && fPos[0] == '\\' && fPos[1] == 'u') {
							const CharT* save = fPos;
							fPos += 2;
							char16_t low;
							if (!ReadHex4(low))
								return false;
							if (low >= 0xDC00 && low <= 0xDFFF) {
								fScratch += unit;
								fScratch += low;
								break;
							}
							fPos = save; // not a pair: the second escape is read on its own
						}
						// Unpaired surrogates cannot be held in well-formed text.
						fScratch += (unit >= 0xD800 && unit <= 0xDFFF) ? char16_t(0xFFFD) : unit;
						break;
					}
					default:
						// Back onto the character after the backslash, so that the message shows
						// it.
						--fPos;
						Fail(VE_JSON_SYNTAX_ERROR, "unknown escape in a string");
						return false;
				}
				continue;
			}
			if constexpr (sizeof(CharT) == 1) {
				if (uBYTE(c) < 0x20) {
					Fail(VE_JSON_SYNTAX_ERROR, "control character in a string");
					return false;
				}
				if (uBYTE(c) < 0x80) {
					fScratch += char16_t(c);
					++fPos;
				} else if (!DecodeUTF8())
					return false;
			} else {
				if (c < 0x20) {
					Fail(VE_JSON_SYNTAX_ERROR, "control character in a string");
					return false;
				}
				// The same rule as for escapes: a pair is kept, a lone surrogate becomes U+FFFD.
				if (c >= 0xD800 && c <= 0xDBFF && fPos + 1 < fEnd && fPos[1] >= 0xDC00 && fPos[1] <= 0xDFFF) {
					fScratch += c;
					fScratch += fPos[1];
					fPos += 2;
				} else {
					fScratch += (c >= 0xD800 && c <= 0xDFFF) ? char16_t(0xFFFD) : char16_t(c);
					++fPos;
				}
			}
		}
		// Reached when the text runs out, even right after a backslash. The error points at the
		// opening quote, where the unfinished string began.
		fPos = open;
		Fail(VE_JSON_UNEXPECTED_END, "text ends inside a string");
		return false;
	}

	// One UTF-8 sequence at fPos (a lead byte of 0x80 or more), strictly: no overlong forms,
	// no surrogates, nothing past U+10FFFF.
	bool DecodeUTF8()
	{
		uBYTE b0 = uBYTE(*fPos);
		size_t count;
		char32_t cp;
		char32_t min;
		// C0 and C1 could only begin overlong forms and F5 and above would pass U+10FFFF, so these
		// bytes fall to the error branch, as does a continuation byte without a lead.
		if (b0 >= 0xC2 && b0 <= 0xDF) {
			count = 1;
			cp = b0 & 0x1F;
			min = 0x80;
		} else if (b0 >= 0xE0 && b0 <= 0xEF) {
			count = 2;
			cp = b0 & 0x0F;
			min = 0x800;
		} else if (b0 >= 0xF0 && b0 <= 0xF4) {
			count = 3;
			cp = b0 & 0x07;
			min = 0x10000;
		} else {
			Fail(VE_JSON_INVALID_UTF8, "invalid UTF-8 byte");
			return false;
		}
		if (size_t(fEnd - fPos) <= count) {
			Fail(VE_JSON_INVALID_UTF8, "truncated UTF-8 sequence");
			return false;
		}
		// For E2 82 AC cp goes from 0x2 to 0x82 to 0x20AC, which is above min. E0 80 80 would give
		// 0, below 0x800, and is refused after the loop.
		for (size_t i = 1; i <= count; ++i) {
			uBYTE b = uBYTE(fPos[i]);
			if ((b & 0xC0) != 0x80) {
				Fail(VE_JSON_INVALID_UTF8, "invalid UTF-8 sequence");
				return false;
			}
			cp = (cp << 6) | (b & 0x3F);
		}
		if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
			Fail(VE_JSON_INVALID_UTF8, "invalid UTF-8 sequence");
			return false;
		}
		fPos += count + 1;
		// For U+1F600 the subtraction leaves 0xF600; its upper bits 0x3D and lower ten bits 0x200
		// give the units D83D and DE00.
		if (cp >= 0x10000) {
			cp -= 0x10000;
			fScratch += char16_t(0xD800 + (cp >> 10));
			fScratch += char16_t(0xDC00 + (cp & 0x3FF));
		} else
			fScratch += char16_t(cp);
		return true;
	}

	// A number of at most 15 digits, no exponent and at most 22 after the point: its digits and
	// the power of ten are exact doubles, so one division rounds as reading the text does.
	static bool ExactNumber(const CharT* inStart, const CharT* inEnd, double& outValue)
	{
		static constexpr double kPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
			1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
		const bool negative = *inStart == '-';
		// For "12.50" digits becomes 1250 and decimals 2, so the result is 1250 / 100 = 12.5.
		// Leading zeros count towards the 15 digits too. A false result is no error: ParseNumber
		// then converts the text the general way.
		uint64_t digits = 0;
		int count = 0;
		int decimals = -1; // none before a point
		for (const CharT* p = inStart + (negative ? 1 : 0); p < inEnd; ++p) {
			if (*p == '.') {
				decimals = 0;
				continue;
			}
			if (*p < '0' || *p > '9' || ++count > 15)
				return false; // an exponent, or too many digits
			digits = digits * 10 + uint64_t(*p - '0');
			if (decimals >= 0)
				++decimals;
		}
		if (decimals > 22)
			return false;
		double value = double(digits);
		if (decimals > 0)
			value /= kPowers[decimals];
		// The sign is applied last, so "-0" gives negative zero.
		outValue = negative ? -value : value;
		return true;
	}

	// The grammar is checked here before any conversion, because std::from_chars also accepts
	// forms that JSON forbids, such as "01" or "1.".
	bool ParseNumber(VJSONValue& outValue)
	{
		const CharT* start = fPos;
		auto digit = [&]() { return fPos < fEnd && *fPos >= '0' && *fPos <= '9'; };
		auto failHere = [&](const char* inWhat) {
			if (fPos == fEnd)
				Fail(VE_JSON_UNEXPECTED_END, inWhat);
			else
				Fail(VE_JSON_SYNTAX_ERROR, inWhat);
			return false;
		};
		if (*fPos == '-')
			++fPos;
		if (!digit())
			return failHere("a digit is expected");
		// A leading zero ends the integer part: in "012" the 1 is left for the caller, which
		// refuses it.
		if (*fPos == '0')
			++fPos;
		else
			while (digit())
				++fPos;
		if (fPos < fEnd && *fPos == '.') {
			++fPos;
			if (!digit())
				return failHere("a digit is expected after '.'");
			while (digit())
				++fPos;
		}
		if (fPos < fEnd && (*fPos == 'e' || *fPos == 'E')) {
			++fPos;
			if (fPos < fEnd && (*fPos == '+' || *fPos == '-'))
				++fPos;
			if (!digit())
				return failHere("a digit is expected in the exponent");
			while (digit())
				++fPos;
		}
		double exact;
		if (ExactNumber(start, fPos, exact)) {
			outValue.SetNumber(exact);
			return true;
		}
		const char* text;
		size_t length = size_t(fPos - start);
		if constexpr (sizeof(CharT) == 1)
			text = start;
		else {
			// The scan above let through only digits, signs, a point and the exponent letter, so
			// narrowing to char loses nothing.
			fNumberText.assign(start, fPos);
			text = fNumberText.data();
		}
		double value = 0;
		auto r = std::from_chars(text, text + length, value);
		if (r.ec == std::errc::result_out_of_range) {
			// Too small rounds to zero; too big has no double.
			std::string copy(text, length);
			errno = 0;
			// 1e-400 gives 0 and is accepted; 1e400 gives infinity and is refused, with the error
			// at the first character of the number.
			value = std::strtod(copy.c_str(), nullptr);
			if (std::isinf(value)) {
				fPos = start;
				Fail(VE_JSON_SYNTAX_ERROR, "number out of range");
				return false;
			}
		} else if (r.ec != std::errc() || r.ptr != text + length) {
			fPos = start;
			Fail(VE_JSON_SYNTAX_ERROR, "malformed number");
			return false;
		}
		outValue.SetNumber(value);
		return true;
	}

	VJSONImporter& fImporter;
	const CharT* fBegin;
	const CharT* fPos;
	const CharT* fEnd;
	sLONG fOptions;
	// Line of fPos, kept for Record; Fail does its own count.
	sLONG fLine = 1;
	VError fError = VE_OK;
	// Names and string values share this buffer, which works because one string is finished before
	// the next begins.
	std::u16string fScratch;
	std::string fNumberText;
	// Null unless paths are tracked; the upkeep of fPath depends on it.
	VRefPtr<VJSONObject> fPaths;
	std::u16string fPath;
	std::vector<std::pair<VString, VJSONValue>> fMembers;
	std::vector<VJSONValue> fElements;

	// Lets the map be searched with a view into the text, so that no string is built for a name
	// already known.
	struct NameHash {
		using is_transparent = void;
		size_t operator()(std::basic_string_view<CharT> inName) const noexcept { return std::hash<std::basic_string_view<CharT>>()(inName); }
	};
	static constexpr std::ptrdiff_t kMaxCachedName = 64;
	static constexpr size_t kMaxCachedNames = 4096;
	static constexpr size_t kRecentNames = 12;
	VString fRecentNames[kRecentNames];
	std::unordered_map<std::basic_string<CharT>, VString, NameHash, std::equal_to<>> fNames;
};

VError VJSONImporter::Parse(VJSONValue& outValue)
{
	// Results of an earlier call are cleared first, so the same importer can parse again.
	fError = VE_OK;
	fErrorMessage.Clear();
	fErrorLine = fErrorColumn = 0;
	fErrorOffset = 0;
	fPathsLines.SetUndefined();
	// Parsing fills a local, so the caller's value receives either the complete result or
	// undefined, not a part.
	VJSONValue value;
	VError err;
	if (fIsUTF8) {
		VJSONTextParser<char> parser(*this, fUTF8.data(), fUTF8.data() + fUTF8.size());
		err = parser.Run(value);
	} else {
		std::u16string_view text = fText.View();
		VJSONTextParser<char16_t> parser(*this, text.data(), text.data() + text.size());
		err = parser.Run(value);
	}
	if (err != VE_OK) {
		outValue.SetUndefined();
		VErrorBase* error = new VErrorBase(err);
		error->SetActionDescription(fErrorMessage);
		return vThrowError(error);
	}
	outValue = std::move(value);
	return VE_OK;
}

VError VJSONImporter::ParseString(const VString& inText, VJSONValue& outValue, sLONG inOptions)
{
	VJSONImporter importer(inText, inOptions);
	return importer.Parse(outValue);
}

VError VJSONImporter::ParseUTF8(std::string_view inUTF8, VJSONValue& outValue, sLONG inOptions)
{
	VJSONImporter importer(inUTF8, inOptions);
	return importer.Parse(outValue);
}

VError VJSONImporter::ParseFile(const VFile& inFile, VJSONValue& outValue, sLONG inOptions)
{
	// Reading the file can fail before Parse is reached, so the value is made undefined here
	// already.
	outValue.SetUndefined();
	VMemoryBuffer<> content;
	VError err = inFile.GetContent(content);
	if (err != VE_OK)
		return err;
	// The text is the buffer's own bytes, and content lives until Parse has returned. An empty
	// file fails with "no value".
	VJSONImporter importer(std::string_view(static_cast<const char*>(content.GetDataPtr()), content.GetDataSize()), inOptions);
	return importer.Parse(outValue);
}

} // namespace ulmo

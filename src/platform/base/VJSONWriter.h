#pragma once

// Writes JSON values as text.

#include "platform/base/VJSONValue.h"

#include <string>
#include <vector>

namespace ulmo {

// Writer options (bits).
enum EJSONWriterOptions : sLONG {
	JSON_WRITER_DEFAULT = 0,
	// Standard JSON only: undefined properties are left out and undefined array elements are
	// written as null. Without it undefined is written as the word undefined, which the
	// importer reads back.
	JSON_WRITER_STANDARD = 1,
	// Formatted layout: one member per line, indented by one tab per level.
	JSON_WRITER_INDENT = 8,
	// Dates as local date-time text with the offset of local time, instead of UTC.
	JSON_WRITER_LOCAL_DATES = 128
};

class VJSONObject;
class VJSONArray;
class VFile;

class VJSONWriter {
public:
	explicit VJSONWriter(sLONG inOptions = JSON_WRITER_DEFAULT)
		: fOptions(inOptions)
	{}
	virtual ~VJSONWriter() = default;

	sLONG GetOptions() const { return fOptions; }

	// On failure (a cycle, nesting deeper than kJSONMaxDepth, an implementation's error) the
	// text is left empty.
	[[nodiscard]] VError StringifyValue(const VJSONValue& inValue, VString& outText);
	[[nodiscard]] VError StringifyObject(const VJSONObject* inObject, VString& outText);
	[[nodiscard]] VError StringifyArray(const VJSONArray* inArray, VString& outText);
	// Writes the text in UTF-8 to the file, which it creates or replaces.
	[[nodiscard]] VError StringifyValueToFile(const VJSONValue& inValue, const VFile& inFile);

	// Appends the string as a JSON string literal, quotes included.
	static void AppendQuotedString(std::u16string& ioText, std::u16string_view inString);
	static void QuoteString(const VString& inString, VString& outText);
	// The shortest text that reads back as the same double; null for NaN and infinities.
	static void AppendNumber(std::u16string& ioText, Real inNumber);

private:
	[[nodiscard]] VError WriteValue(const VJSONValue& inValue, sLONG inDepth);
	[[nodiscard]] VError WriteObject(const VJSONObject* inObject, sLONG inDepth);
	[[nodiscard]] VError WriteArray(const VJSONArray* inArray, sLONG inDepth);
	[[nodiscard]] VError Enter(const void* inContainer, sLONG inDepth);
	void NewLine(sLONG inDepth);
	template <class F>
	[[nodiscard]] VError Run(F&& inWrite, VString& outText);

	sLONG fOptions;
	std::u16string fOut;
	std::vector<const void*> fOpen; // containers being written, to catch cycles
	size_t fSizeHint = 0;
};

} // namespace ulmo

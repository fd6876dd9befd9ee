#pragma once

// Writes JSON values as text.

#include "platform/base/VJSONValue.h"

#include <cstring>
#include <memory>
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

	// The text under way: room is made once for a piece, whose characters are then written
	// without a check each.
	class TextBuffer {
	public:
		// A pointer to at least inCount free characters after the text.
		char16_t* Room(size_t inCount)
		{
			if (size_t(fCapacity - fEnd) < inCount)
				Grow(inCount);
			return fEnd;
		}
		// The text now ends at inEnd (within the room last made).
		void Commit(char16_t* inEnd) { fEnd = inEnd; }
		void Put(char16_t inChar) { *Room(1) = inChar; ++fEnd; }
		void Append(const char16_t* inText, size_t inCount)
		{
			if (inCount == 0)
				return;
			std::memcpy(Room(inCount), inText, inCount * sizeof(char16_t));
			fEnd += inCount;
		}
		void Append(std::u16string_view inText) { Append(inText.data(), inText.size()); }
		const char16_t* Data() const { return fData; }
		size_t Size() const { return size_t(fEnd - fData); }
		std::u16string_view View() const { return std::u16string_view(fData, Size()); }
		void Reserve(size_t inCount) { Room(inCount); }
		void Clear() { fEnd = fData; }
		void Swap(TextBuffer& ioOther) noexcept
		{
			std::swap(fData, ioOther.fData);
			std::swap(fEnd, ioOther.fEnd);
			std::swap(fCapacity, ioOther.fCapacity);
		}
		// The text into outText, the buffer with it when the text is large (the buffer is then
		// empty); a copy otherwise, so that a short text keeps no spare room.
		void TakeText(VString& outText);

		TextBuffer() = default;
		TextBuffer(const TextBuffer&) = delete;
		TextBuffer& operator=(const TextBuffer&) = delete;
		~TextBuffer() { VString::ReleaseBuffer(fData); }

	private:
		void Grow(size_t inCount);

		// A VString buffer of the writer's alone; fCapacity is its end, the terminator's place
		// past it.
		char16_t* fData = nullptr;
		char16_t* fEnd = nullptr;
		char16_t* fCapacity = nullptr;
	};

	static void WriteQuoted(TextBuffer& ioText, std::u16string_view inString);
	static void WriteNumber(TextBuffer& ioText, Real inNumber);

	sLONG fOptions;
	TextBuffer fOut;
	std::vector<const void*> fOpen; // containers being written, to catch cycles
	size_t fSizeHint = 0;
};

} // namespace ulmo

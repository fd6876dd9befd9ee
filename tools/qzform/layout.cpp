// qzform layout: stored forms as text. Every chunk of a form ("FORM" "LAYO") is one JSON object
// holding its members by role, in the order the chunk stores them; a chunk whose layout is not
// known here keeps its bytes as hex (and then cannot be written in the other byte order).
//   qzform layout LAYOUT.json APP.QzB FORM [--swap]   the chunks read by the document's kinds
//                                        and written back by them, stored as FOQz FORM (--swap:
//                                        in the other byte order, beginning "FORM")
//   qzform layout --dump APP.QzB FORM    the stored form read and written back, as that text

#include "QzForm.h"
#include "StoredResources.h"

#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VarObject.h"
#include "language/context/FormulaEntryPoints.h"
#include "values/LanguageConversions.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

using namespace ulmo;
using json = nlohmann::ordered_json;

namespace {

// How a member is stored.
enum class Stored : uint8_t {
	kByte,
	// Reads back signed, so the stored bytes FF FF show as -1 in the text; writing takes -1 and
	// 65535 alike.
	kWord,
	kLong,
	kUnsigned,  // a 32-bit value written as an unsigned number (event words, tips)
	kRect,      // four words: top, left, bottom, right
	kName,      // a length byte and the bytes
	kFormat,    // a length byte and the bytes, padded to an even size
	kVariable,  // N (the string's size plus one, at least 8), then the string padded to N bytes
	kTip,       // a word; -1: a word count and that many 16-bit units
	kWide,      // a long count (-1 null), the 16-bit units and a 0 unit
	kEvents,    // a long byte count (8), then the two 32-bit words
	kBag,       // a long byte count, then bytes kept as they are in either order
	kText,      // a long byte count, then 16-bit units (UTF-8 names) or Mac bytes
	kLowWord,   // two bytes, low first in either order
	// Stands without a count of its own in the chunk, so the length has to come from the layout
	// table on both sides.
	kBytes,     // fCount bytes kept as they are
	kStrings,   // a word count, then names
	kLayers,    // a word count, the current layer byte, then per layer two bytes and a name
	kLongs,     // longs to the end of the chunk
	kWords,     // words to the end of the chunk
	kRange,     // an entry range cell: kind, pad, 10 bytes (a real or time as 80-bit extended,
	            // a date three words and 4 bytes, anything else bytes kept as they are)
	kFormula,   // a formula's token buffer to the end of the chunk: its text when the text
	            // gives the same tokens again, else {"tokens": the buffer high byte first}
	kStream,    // an object method's tokens stream to the end of the chunk, high byte first
	kRest,      // bytes to the end of the chunk, kept as they are in either order
};

// One entry drives both directions: ReadMember and WriteMember switch on fStored, so a new way of
// storing needs a case in both, consuming and producing the same bytes.
struct Member {
	// The key of the value in the chunk's JSON object. It has to be unique within a chunk and
	// differ from "id" and "bytes", which ReadChunks sets itself; a repeated role would overwrite
	// the earlier value.
	const char* fRole;
	Stored fStored;
	// Read for kBytes alone; the other kinds find their length in the data or have a fixed one.
	uint8_t fCount = 0;
};

struct ChunkLayout {
	const char* fID;
	// The order here is the order in the data. Nothing in the data marks a member, so inserting,
	// removing or resizing one shifts the meaning of all that follow it.
	std::vector<Member> fMembers;
};

// Leading members that the plain shapes and GRID have in common; GRID puts its rows and columns
// between these and StandardBack.
const std::vector<Member>& StandardFront()
{
	static const std::vector<Member> members{ { "rect", Stored::kRect }, { "name", Stored::kName }, { "painter", Stored::kLong }, { "border", Stored::kWord },
		{ "resizing", Stored::kByte } };
	return members;
}

const std::vector<Member>& StandardBack()
{
	static const std::vector<Member> members{ { "level", Stored::kByte }, { "layoutByte466", Stored::kByte }, { "layoutByte180", Stored::kByte }, { "layoutByte590", Stored::kByte } };
	return members;
}

// Leading members of FILD and VAR. displayFormat ends them with a pad to an even size, so what
// follows starts at an even offset in the chunk.
const std::vector<Member>& EditableFront()
{
	static const std::vector<Member> members{ { "rect", Stored::kRect }, { "prologueA", Stored::kByte }, { "prologueB", Stored::kByte }, { "reserved", Stored::kWord },
		{ "tipNumber", Stored::kWord }, { "methodNumber", Stored::kWord }, { "displayFormat", Stored::kFormat } };
	return members;
}

// The members fields and variables share from the method on.
const std::vector<Member>& EditableBack()
{
	static const std::vector<Member> members{ { "objectMethod", Stored::kLong }, { "byte522", Stored::kByte }, { "byte523", Stored::kByte }, { "automaticDrop", Stored::kByte },
		{ "unused", Stored::kByte }, { "automaticDrag", Stored::kByte }, { "tip", Stored::kTip }, { "byte542", Stored::kByte }, { "byte543", Stored::kByte },
		{ "enterableCopy", Stored::kByte }, { "entryFilter", Stored::kWide }, { "secondString", Stored::kWide }, { "byte559", Stored::kByte }, { "byte558", Stored::kByte },
		{ "byte560", Stored::kByte }, { "byte562", Stored::kByte } };
	return members;
}

// Concatenates the parts in the order given, copying the members, so shared pieces can be reused
// in several layouts without being changed.
std::vector<Member> Join(std::initializer_list<std::vector<Member>> inParts)
{
	std::vector<Member> all;
	for (const auto& part : inParts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// The table is built once, on the first call, and returned by reference; FindLayout hands out
// pointers into it, which stay good because the list is not changed afterwards.
const std::vector<ChunkLayout>& ChunkLayouts()
{
	static const std::vector<ChunkLayout> layouts = [] {
		std::vector<ChunkLayout> list;
		const std::vector<Member> shape = Join({ StandardFront(), StandardBack() });
		for (const char* id : { "RECT", "RRCT", "OVAL", "LINE", "GRUP" })
			list.push_back({ id, shape });
		list.push_back({ "GRID", Join({ StandardFront(), { { "rows", Stored::kWord }, { "columns", Stored::kWord } }, StandardBack() }) });
		// Shared by TEXT and GRPB. How "text" is stored depends on the flags of a Vers chunk met
		// earlier, see FormState.
		const std::vector<Member> text{ { "rect", Stored::kRect }, { "reserved", Stored::kBytes, 9 }, { "text", Stored::kText }, { "name", Stored::kName },
			{ "resizing", Stored::kByte }, { "reserved2", Stored::kBytes, 8 }, { "painter", Stored::kLong }, { "border", Stored::kWord }, { "level", Stored::kByte },
			{ "visibility", Stored::kByte }, { "hidden", Stored::kByte }, { "extraByte", Stored::kByte }, { "rotation", Stored::kWord } };
		list.push_back({ "TEXT", text });
		list.push_back({ "GRPB", text });
		// What PICT and SPIC have in common after the picture itself: PICT carries the picture's
		// bytes, SPIC a number and a name.
		const std::vector<Member> pictureTail{ { "name", Stored::kName }, { "transparent", Stored::kByte }, { "resizing", Stored::kByte }, { "display", Stored::kByte },
			{ "painter", Stored::kLong }, { "border", Stored::kWord }, { "level", Stored::kByte }, { "layoutByte466", Stored::kByte }, { "layoutByte180", Stored::kByte },
			{ "layoutByte590", Stored::kByte }, { "option", Stored::kByte } };
		list.push_back({ "PICT", Join({ { { "rect", Stored::kRect }, { "picture", Stored::kBag } }, pictureTail }) });
		list.push_back({ "SPIC", Join({ { { "rect", Stored::kRect }, { "libraryNumber", Stored::kWord }, { "libraryName", Stored::kName } }, pictureTail }) });
		list.push_back({ "MULT",
			{ { "rect", Stored::kRect }, { "name", Stored::kName }, { "painter", Stored::kLong }, { "border", Stored::kWord }, { "flags", Stored::kWord },
				{ "table", Stored::kWord }, { "detailForm", Stored::kName }, { "listForm", Stored::kName }, { "resizing", Stored::kByte }, { "fit", Stored::kByte },
				{ "level", Stored::kByte }, { "visibility", Stored::kByte }, { "rowAction", Stored::kByte }, { "emptyAction", Stored::kByte },
				{ "selectionMode", Stored::kByte }, { "hidden", Stored::kByte }, { "extraByte", Stored::kByte }, { "verticalBar", Stored::kByte },
				{ "method", Stored::kLong }, { "dataSource", Stored::kWide }, { "events", Stored::kEvents }, { "typeHint", Stored::kByte } } });
		list.push_back({ "WEBV",
			{ { "rect", Stored::kRect }, { "name", Stored::kName }, { "resizing", Stored::kByte }, { "variable", Stored::kWide }, { "urlVariable", Stored::kWide },
				{ "layoutByte180", Stored::kByte }, { "byte523", Stored::kByte }, { "painterVariant", Stored::kWord } } });
		list.push_back({ "FILD",
			Join({ EditableFront(),
				{ { "field", Stored::kWord }, { "table", Stored::kWord }, { "oldEventFlag", Stored::kByte }, { "reference", Stored::kByte }, { "painter", Stored::kLong },
					{ "border", Stored::kWord }, { "name", Stored::kName }, { "firstEventWord", Stored::kUnsigned }, { "packedFlags", Stored::kByte },
					{ "resizing", Stored::kByte }, { "verticalBar", Stored::kByte }, { "oldTip", Stored::kUnsigned }, { "transparent", Stored::kByte },
					{ "value", Stored::kLong }, { "horizontalBar", Stored::kByte }, { "level", Stored::kByte }, { "events", Stored::kEvents },
					{ "layoutByte466", Stored::kByte }, { "layoutByte180", Stored::kByte }, { "layoutByte", Stored::kByte }, { "byte515", Stored::kByte },
					{ "byte516", Stored::kByte }, { "pictureOption", Stored::kByte } },
				EditableBack(), { { "rotation", Stored::kWord }, { "thirdString", Stored::kWide }, { "lastByte", Stored::kByte } } }) });
		list.push_back({ "VAR ",
			Join({ EditableFront(),
				{ { "variable", Stored::kVariable }, { "kind", Stored::kLong }, { "actionNumber", Stored::kLong }, { "scopePrefix", Stored::kByte },
					{ "optionC", Stored::kByte }, { "optionB", Stored::kByte }, { "optionA", Stored::kByte }, { "reserved2", Stored::kWord },
					{ "legacyShortcut", Stored::kBytes, 2 }, { "legacyModifiers", Stored::kWord }, { "painter", Stored::kLong }, { "painterVariant", Stored::kWord },
					{ "name", Stored::kName }, { "firstEventWord", Stored::kUnsigned }, { "packedFlags", Stored::kByte }, { "resizing", Stored::kByte },
					{ "verticalBar", Stored::kByte }, { "oldTip", Stored::kUnsigned }, { "transparent", Stored::kByte }, { "value", Stored::kLong },
					{ "scrollBarsHidden", Stored::kByte }, { "marker", Stored::kByte }, { "horizontalBar", Stored::kByte }, { "level", Stored::kByte },
					{ "events", Stored::kEvents }, { "layoutByte466", Stored::kByte }, { "threeState", Stored::kByte }, { "layoutByte180", Stored::kByte },
					{ "extraLayoutByte", Stored::kByte }, { "byte515", Stored::kByte }, { "byte516", Stored::kByte }, { "valueType", Stored::kByte },
					{ "flag527", Stored::kByte } },
				EditableBack(),
				{ { "shortcutKey", Stored::kWide }, { "shortcutKeyCode", Stored::kLong }, { "shortcutModifiers", Stored::kLong }, { "layoutByte590", Stored::kByte },
					{ "rotation", Stored::kWord }, { "thirdString", Stored::kWide }, { "lastByte", Stored::kByte }, { "actionName", Stored::kWide } } }) });
		// minimum and maximum take 12 bytes apiece whatever their kind, so the members after them
		// do not move when a kind changes.
		list.push_back({ "SATT",
			{ { "choiceList", Stored::kWord }, { "choiceListFlag", Stored::kByte }, { "flag3", Stored::kByte }, { "requiredList", Stored::kWord },
				{ "flag6", Stored::kByte }, { "flag7", Stored::kByte }, { "excludedList", Stored::kWord }, { "minimum", Stored::kRange },
				{ "maximum", Stored::kRange }, { "enterable", Stored::kByte }, { "byte35", Stored::kByte }, { "defaultValue", Stored::kName },
				{ "entryFilter", Stored::kName }, { "byte37", Stored::kByte }, { "byte37High", Stored::kByte }, { "word38", Stored::kWord },
				{ "dropped", Stored::kWide }, { "byte42", Stored::kByte }, { "byte43", Stored::kByte }, { "padding", Stored::kBytes, 1 } } });
		// A formula, a stream, kRest, kLongs and kWords run to the end of the chunk, so such a
		// member has to be the last of its layout.
		list.push_back({ "Calc", { { "formula", Stored::kFormula } } });
		// count is an ordinary long here: neither direction compares it with the length of themes,
		// so whoever edits the list has to keep the two in step.
		list.push_back({ "Thm#", { { "count", Stored::kLong }, { "themes", Stored::kLongs } } });
		list.push_back({ "DfPr", { { "data", Stored::kRest } } });
		list.push_back({ "CCQz", { { "tokens", Stored::kStream } } });
		list.push_back({ "CCOM", { { "tokens", Stored::kStream } } });
		list.push_back({ "WBVW", { { "settings", Stored::kBag } } });
		list.push_back({ "draw", { { "bag", Stored::kBag } } });
		list.push_back({ "font", { { "bag", Stored::kBag } } });
		list.push_back({ "DfSt", { { "choices", Stored::kStrings } } });
		// Bit 0 of stringFlags decides how the kText members of later chunks are stored, which is
		// why this chunk has to come before them.
		list.push_back({ "Vers", { { "version", Stored::kWord }, { "marker", Stored::kLong }, { "stringFlags", Stored::kLowWord } } });
		list.push_back({ "KhPr", { { "values", Stored::kWords } } });
		list.push_back({ "Layr", { { "layers", Stored::kLayers } } });
		list.push_back({ "Rfor", { { "version", Stored::kLong }, { "extended", Stored::kBag } } });
		list.push_back({ "Nam#", { { "counters", Stored::kLongs } } });
		list.push_back({ "FLAG",
			{ { "customEntryOrder", Stored::kByte }, { "firstEventWord", Stored::kUnsigned }, { "minWidth", Stored::kWord }, { "maxWidth", Stored::kWord },
				{ "minHeight", Stored::kWord }, { "maxHeight", Stored::kWord }, { "width", Stored::kWord }, { "height", Stored::kWord }, { "sizing", Stored::kByte },
				{ "fixedWidth", Stored::kByte }, { "fixedHeight", Stored::kByte }, { "sizeAnchor", Stored::kName }, { "windowTitle", Stored::kName },
				{ "painter", Stored::kLong }, { "inheritedTable", Stored::kWord }, { "inheritedName", Stored::kName }, { "events", Stored::kEvents },
				{ "optionB", Stored::kByte }, { "optionE", Stored::kByte }, { "reserved", Stored::kByte }, { "optionG", Stored::kByte },
				{ "memorizeGeometry", Stored::kByte }, { "stamp", Stored::kLong } } });
		list.push_back({ "PAG#", { { "lastPage", Stored::kWord } } });
		list.push_back({ "PAGE", { { "page", Stored::kWord } } });
		return list;
	}();
	return layouts;
}

// Gives null for an ID that is not in the table; callers then treat the data as plain bytes.
// "FORM" is not in the table either, as ReadChunks and WriteChunks handle groups before they look
// here.
const ChunkLayout* FindLayout(const std::string& inID)
{
	for (const ChunkLayout& layout : ChunkLayouts()) {
		if (inID == layout.fID)
			return &layout;
	}
	return nullptr;
}

// Raised for data or text that does not fit its layout. qzform::Layout catches it, prints the
// message and returns 1.
struct LayoutError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// Two lower-case digits per byte, high half first: the bytes 0A FF give "0aff". No bytes give an
// empty text.
std::string Hex(const uint8_t* inBytes, size_t inCount)
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < inCount; ++i) {
		text.push_back(kDigits[inBytes[i] >> 4]);
		text.push_back(kDigits[inBytes[i] & 15]);
	}
	return text;
}

// The reverse of Hex: "0aff" is cut into "0a" and "ff" and gives 10 and 255. An odd length is
// refused first, since the last pair would lack a digit.
std::vector<uint8_t> FromHex(const std::string& inText)
{
	if (inText.size() & 1)
		throw LayoutError("odd hex text");
	std::vector<uint8_t> bytes;
	for (size_t i = 0; i < inText.size(); i += 2)
		bytes.push_back(uint8_t(std::stoi(inText.substr(i, 2), nullptr, 16)));
	return bytes;
}

// Decides whether bytes can stand as a JSON string. Control characters below 0x20 count as not
// plain, so a text holding a tab or a line end is shown as hex.
bool IsPlainUTF8(const uint8_t* inBytes, size_t inCount)
{
	for (size_t i = 0; i < inCount;) {
		const uint8_t c = inBytes[i];
		// Number of continuation bytes the lead byte calls for; 9 marks a byte that cannot lead,
		// such as 0x80 to 0xBF. 0xE2 matches the third test and calls for 2.
		size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
		// C0 and C1 could only begin overlong forms, hence the 0xC2 limit. The last test catches a
		// sequence cut off by the end: a lone E9 at i = 0 of 1 byte wants 2 more, and 0 + 2 >= 1
		// refuses it before the loop reads past the end.
		if (c < 0x20 || extra == 9 || (extra && c < 0xC2) || (extra && i + extra >= inCount))
			return false;
		for (size_t k = 1; k <= extra; ++k) {
			if ((inBytes[i + k] & 0xC0) != 0x80)
				return false;
		}
		i += extra + 1;
	}
	return true;
}

// Bytes of a text member: a string when they are plain UTF-8, else {"hex": ...}.
json TextBytes(const uint8_t* inBytes, size_t inCount)
{
	// An empty text passes the check and becomes "", not an empty hex object.
	if (IsPlainUTF8(inBytes, inCount))
		return std::string(reinterpret_cast<const char*>(inBytes), inCount);
	return json{ { "hex", Hex(inBytes, inCount) } };
}

// Undoes TextBytes. A string gives its UTF-8 bytes without conversion, so either form brings back
// the bytes that were read.
std::vector<uint8_t> BytesOfText(const json& inValue)
{
	if (inValue.is_string()) {
		const std::string& text = inValue.get_ref<const std::string&>();
		return std::vector<uint8_t>(text.begin(), text.end());
	}
	if (inValue.is_object() && inValue.contains("hex"))
		return FromHex(inValue["hex"].get<std::string>());
	throw LayoutError("a text or {\"hex\": ...} is wanted");
}

// Units are appended one at a time and the conversion is left to VString, so the units must
// already be in this machine's order, as DataReader::Word gives them.
std::string UnitsToUTF8(const std::vector<uint16_t>& inUnits)
{
	VString text;
	for (uint16_t unit : inUnits)
		text.AppendUniChar(UniChar(unit));
	return text.ToUTF8();
}

// The count of units can differ from the count of UTF-8 bytes: "é" is two bytes and one unit.
// Writers must therefore take their counts from this result, not from the JSON string.
std::vector<uint16_t> UTF8ToUnits(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	std::vector<uint16_t> units;
	for (VIndex i = 0; i < text.GetLength(); ++i)
		units.push_back(uint16_t(text[i]));
	return units;
}

// A chunk's data read member by member, in its byte order.
struct DataReader {
	// Points into the caller's data, which is not copied and has to outlive the reader and the
	// pointers Take returns.
	const uint8_t* fBytes;
	size_t fSize;
	bool fBig;
	// Stays at or below fSize because the reading methods call Need before they move it; the
	// subtraction in Left depends on that and would wrap otherwise.
	size_t fAt = 0;
	size_t Left() const { return fSize - fAt; }
	void Need(size_t inCount) const
	{
		// Compares with what is left instead of adding inCount to fAt, so a huge count from the
		// data cannot overflow the test.
		if (Left() < inCount)
			throw LayoutError("a member runs past its chunk");
	}
	uint8_t Byte()
	{
		Need(1);
		return fBytes[fAt++];
	}
	// Builds the value by shifts, independent of this machine's order. The bytes 01 02 give 0x0102
	// = 258 when fBig is set and 0x0201 = 513 when it is not. inSize may be at most 4, the width
	// of the result.
	uint32_t Number(int inSize)
	{
		Need(size_t(inSize));
		uint32_t value = 0;
		for (int i = 0; i < inSize; ++i)
			value |= uint32_t(fBytes[fAt + size_t(i)]) << (fBig ? 8 * (inSize - 1 - i) : 8 * i);
		fAt += size_t(inSize);
		return value;
	}
	// The sign matters: kTip recognizes its text form by a word of -1, stored as FF FF.
	int16_t Word() { return int16_t(Number(2)); }
	int32_t Long() { return int32_t(Number(4)); }
	// Hands out the bytes where they lie, unswapped, and moves past them. Callers that need a
	// number in the chunk's order use Number instead.
	const uint8_t* Take(size_t inCount)
	{
		Need(inCount);
		const uint8_t* p = fBytes + fAt;
		fAt += inCount;
		return p;
	}
};

// The counterpart of DataReader. WriteChunks makes one per chunk, so fData holds that chunk's data
// without its ID and size.
struct DataWriter {
	bool fBig;
	std::vector<uint8_t> fData;
	void Byte(uint8_t inValue) { fData.push_back(inValue); }
	// Puts the low inSize bytes of the value and drops the rest: 0xFFFF with size 2 gives FF FF,
	// and 258 gives 01 02 with fBig set, 02 01 without.
	void Number(uint32_t inValue, int inSize)
	{
		for (int i = 0; i < inSize; ++i)
			fData.push_back(uint8_t(inValue >> (fBig ? 8 * (inSize - 1 - i) : 8 * i)));
	}
	void Bytes(const std::vector<uint8_t>& inBytes) { fData.insert(fData.end(), inBytes.begin(), inBytes.end()); }
};

// What the members of a form's chunks depend on: the string flags of its "Vers".
struct FormState {
	// True until a Vers chunk says otherwise. One state is passed by reference through nested
	// groups, so a Vers inside a group also governs the chunks that come after that group.
	bool fUnicodeTexts = true;
};

// The kinds with a readable form in the text. ReadRange and WriteMember test the same three
// constants, and both fall back to ten hex bytes for other kinds.
constexpr uint8_t kRangeReal = 1;
constexpr uint8_t kRangeDate = 4;
constexpr uint8_t kRangeTime = 11;

// Takes 12 bytes on both paths: 2 + 3 words + 4 for a date, 2 + 10 otherwise.
json ReadRange(DataReader& ioIn)
{
	// A braced list is evaluated from left to right, so kind is read before pad. The same holds
	// for the layers in ReadMember; moving such reads into function arguments would lose the
	// order.
	json cell{ { "kind", ioIn.Byte() }, { "pad", ioIn.Byte() } };
	const uint8_t kind = cell["kind"].get<uint8_t>();
	if (kind == kRangeDate) {
		json date = json::array();
		for (int i = 0; i < 3; ++i)
			date.push_back(ioIn.Word());
		cell["date"] = date;
		cell["rest"] = Hex(ioIn.Take(4), 4);
		return cell;
	}
	// The ten bytes go to the conversion as they lie, whatever the chunk's byte order; only a
	// date's words are swapped.
	const uint8_t* value = ioIn.Take(10);
	if (kind == kRangeReal || kind == kRangeTime) {
		// A number when it gives the same 10 bytes again.
		const double number = ConvertExtended80ToDouble(value);
		// An 80-bit value has a longer mantissa than a double, so the number is converted back and
		// compared. If a bit was lost, the hex form below keeps the bytes exact.
		uBYTE again[10] = {};
		ConvertDoubleToExtended80(number, again);
		// The finite test is needed as well, because JSON has no way to write an infinity or a
		// NaN.
		if (std::isfinite(number) && std::memcmp(again, value, 10) == 0) {
			cell["real"] = number;
			return cell;
		}
	}
	cell["bytes"] = Hex(value, 10);
	return cell;
}

// A token buffer in the program's order (this machine's) from bytes of the chunk's order;
// false when it is no formula.
bool NativeFormula(const uint8_t* inBytes, size_t inCount, bool inBig, std::vector<uint8_t>& outBuffer)
{
	// Works on a copy, since the swap changes the buffer in place and the chunk's own bytes must
	// survive for the hex fallback.
	outBuffer.assign(inBytes, inBytes + inCount);
	// The swap takes a signed 32-bit size; a larger count would be cut by the conversion.
	if (inCount > size_t(INT32_MAX))
		return false;
	// Data that is not high byte first is already in order and passes without a look at its
	// content; ReadFormula finds out next whether it reads as a formula.
	return !inBig || SwapFormulaBuffer(1, int32_t(inCount), outBuffer.data());
}

// A formula member: null when the bytes are no formula (the chunk then keeps them as hex).
json ReadFormula(DataReader& ioIn)
{
	std::vector<uint8_t> native;
	if (!NativeFormula(ioIn.fBytes + ioIn.fAt, ioIn.Left(), ioIn.fBig, native))
		return nullptr;
	VString text;
	// Nothing has been taken from the reader yet, so a null here leaves it at the member's start
	// and ReadChunks can keep the remaining bytes as hex.
	if (!VarObject::ReadCalcChunkText(native, false, text))
		return nullptr;
	(void)ioIn.Take(ioIn.Left());
	// Parses the text just produced, to learn whether writing it back would give the stored tokens
	// again. Text that parses to something else would silently change the form.
	MemHandle parsed = ParseFormulaText(nullptr, text, nullptr, false, 0);
	// Sizes are compared before the bytes, so memcmp never runs past the shorter buffer.
	const bool same = parsed && size_t(GetMemHandleSize(parsed)) == native.size() && std::memcmp(*parsed, native.data(), native.size()) == 0;
	DisposeMemHandle(parsed);
	if (same)
		return text.ToUTF8();
	// Tokens are shown high byte first, so the same formula gives the same hex whichever order the
	// chunk was stored in. The swap is done on a copy of the native buffer.
	std::vector<uint8_t> high = native;
	if (!SwapFormulaBuffer(0, int32_t(high.size()), high.data()))
		return nullptr;
	return json{ { "tokens", Hex(high.data(), high.size()) } };
}

// Reads one member and moves ioIn past it. Null has two meanings: for kWide it is a value of its
// own (a count of -1), for kFormula and kStream it says the bytes could not be turned, and
// ReadChunks tells them apart.
json ReadMember(const Member& inMember, DataReader& ioIn, const FormState& inState)
{
	switch (inMember.fStored) {
	case Stored::kByte:
		return ioIn.Byte();
	case Stored::kWord:
		return ioIn.Word();
	case Stored::kLong:
		return ioIn.Long();
	case Stored::kUnsigned:
		// Kept unsigned, so a word with its top bit set shows as a large positive number and not
		// as a negative one.
		return ioIn.Number(4);
	case Stored::kLowWord: {
		// Composed by hand because Number would follow the chunk's order: the bytes 01 00 give 1
		// in either.
		const uint8_t* p = ioIn.Take(2);
		return p[0] | (p[1] << 8);
	}
	case Stored::kRect: {
		json rect = json::array();
		for (int i = 0; i < 4; ++i)
			rect.push_back(ioIn.Word());
		return rect;
	}
	case Stored::kName:
	case Stored::kFormat: {
		const size_t length = ioIn.Byte();
		const uint8_t* text = ioIn.Take(length);
		// The pad evens out length byte and text together. A length of 3 makes 4 bytes and has no
		// pad; a length of 4 makes 5, so one byte more is taken.
		if (inMember.fStored == Stored::kFormat && !(length & 1))
			(void)ioIn.Take(1);
		return TextBytes(text, length);
	}
	case Stored::kVariable: {
		const size_t padded = ioIn.Byte();
		const size_t length = ioIn.Byte();
		// The padded size counts the string's own length byte. With 8 and a length of 3, one
		// length byte, 3 characters and 4 pad bytes make up the 8. Without this test the
		// subtraction below would wrap for a length too large.
		if (padded < length + 1)
			throw LayoutError("a variable longer than its room");
		const uint8_t* text = ioIn.Take(length);
		(void)ioIn.Take(padded - length - 1);
		return TextBytes(text, length);
	}
	case Stored::kTip: {
		const int16_t number = ioIn.Word();
		if (number != -1)
			return number;
		// The text form has no closing 0 unit, unlike kWide, so the units are exactly as many as
		// the count says.
		const int16_t count = ioIn.Word();
		std::vector<uint16_t> units;
		for (int16_t i = 0; i < count; ++i)
			units.push_back(uint16_t(ioIn.Word()));
		return json{ { "text", UnitsToUTF8(units) } };
	}
	case Stored::kWide: {
		const int32_t count = ioIn.Long();
		if (count == -1)
			return nullptr;
		// Checked before the loop so that a damaged count is refused at once; dividing what is
		// left by 2 avoids an overflow from doubling the count.
		if (count < 0 || size_t(count) > ioIn.Left() / 2)
			throw LayoutError("a wide string longer than its chunk");
		std::vector<uint16_t> units;
		for (int32_t i = 0; i < count; ++i)
			units.push_back(uint16_t(ioIn.Word()));
		// The closing 0 is not part of the count, and an empty string has none. "ab" takes 4 + 4 +
		// 2 = 10 bytes, "" just the 4 of its count.
		if (count > 0 && ioIn.Word() != 0)
			throw LayoutError("a wide string without its 0 unit");
		return UnitsToUTF8(units);
	}
	case Stored::kEvents: {
		const uint32_t count = ioIn.Number(4);
		if (count != 8)
			throw LayoutError("an events set of " + std::to_string(count) + " bytes");
		// Read in a statement of its own, so the first word is surely taken before the second.
		const uint32_t first = ioIn.Number(4);
		return json::array({ first, ioIn.Number(4) });
	}
	case Stored::kBag: {
		const uint32_t count = ioIn.Number(4);
		return Hex(ioIn.Take(count), count);
	}
	case Stored::kText: {
		// The count is in bytes in both forms: "ab" has a count of 4 as units and 2 as single
		// bytes.
		const uint32_t count = ioIn.Number(4);
		if (!inState.fUnicodeTexts)
			return TextBytes(ioIn.Take(count), count);
		if (count & 1)
			throw LayoutError("an odd count of text bytes");
		std::vector<uint16_t> units;
		for (uint32_t i = 0; i < count / 2; ++i)
			units.push_back(uint16_t(ioIn.Word()));
		return UnitsToUTF8(units);
	}
	case Stored::kBytes:
		return Hex(ioIn.Take(inMember.fCount), inMember.fCount);
	case Stored::kStrings: {
		const int16_t count = ioIn.Word();
		json list = json::array();
		for (int16_t i = 0; i < count; ++i) {
			const size_t length = ioIn.Byte();
			list.push_back(TextBytes(ioIn.Take(length), length));
		}
		return list;
	}
	case Stored::kLayers: {
		const int16_t count = ioIn.Word();
		json layers{ { "current", ioIn.Byte() }, { "list", json::array() } };
		for (int16_t i = 0; i < count; ++i) {
			json layer{ { "selectable", ioIn.Byte() }, { "selectAll", ioIn.Byte() } };
			const size_t length = ioIn.Byte();
			layer["name"] = TextBytes(ioIn.Take(length), length);
			layers["list"].push_back(layer);
		}
		return layers;
	}
	case Stored::kLongs:
	case Stored::kWords: {
		// Whole elements are taken while they fit. A remainder shorter than one element stays in
		// the reader and ends up in the chunk's "bytes".
		const int size = inMember.fStored == Stored::kLongs ? 4 : 2;
		json list = json::array();
		while (ioIn.Left() >= size_t(size))
			list.push_back(size == 4 ? json(ioIn.Long()) : json(ioIn.Word()));
		return list;
	}
	case Stored::kRange:
		return ReadRange(ioIn);
	case Stored::kFormula:
		return ReadFormula(ioIn);
	case Stored::kStream: {
		// Null, the bytes left as hex, for a stream that does not turn.
		std::vector<uint8_t> high(ioIn.fBytes + ioIn.fAt, ioIn.fBytes + ioIn.fSize);
		// A chunk already high byte first needs no turning; the other order is turned in the copy.
		// On failure nothing has been taken, so the original bytes are still there for the hex
		// fallback.
		if (high.size() > size_t(INT32_MAX) || (!ioIn.fBig && !SwapTokensStream(0, int32_t(high.size()), high.data())))
			return nullptr;
		(void)ioIn.Take(ioIn.Left());
		return Hex(high.data(), high.size());
	}
	case Stored::kRest: {
		const size_t count = ioIn.Left();
		return Hex(ioIn.Take(count), count);
	}
	}
	return nullptr;
}

// Accepts the signed and the unsigned range of the width together, since members are read as
// either. For 8 bits that is -128 to 255, and -1 and 255 both give the byte FF.
template <typename T>
T Integer(const json& inValue, const char* inRole)
{
	// A number written with a fraction, even 1.0, is a float to the JSON library and is refused.
	if (!inValue.is_number_integer())
		throw LayoutError(std::string(inRole) + " wants a whole number");
	const int64_t value = inValue.get<int64_t>();
	if (value < int64_t(std::numeric_limits<std::make_signed_t<T>>::min()) || value > int64_t(std::numeric_limits<std::make_unsigned_t<T>>::max()))
		throw LayoutError(std::string(inRole) + " is out of range");
	return T(value);
}

// Appends one member in the form ReadMember expects, in the order of ioOut. Values that do not fit
// throw, and the partly written chunk is then dropped with the rest of the output.
void WriteMember(const Member& inMember, const json& inValue, DataWriter& ioOut, const FormState& inState)
{
	const char* role = inMember.fRole;
	// The length has to fit one byte, hence the limit of 255. The bytes themselves do not depend
	// on the byte order.
	auto name = [&](const std::vector<uint8_t>& inBytes) {
		if (inBytes.size() > 255)
			throw LayoutError(std::string(role) + " is longer than 255 bytes");
		ioOut.Byte(uint8_t(inBytes.size()));
		ioOut.Bytes(inBytes);
	};
	// Writes the bare units; count, marker and closing 0 differ between the kinds and are left to
	// the callers.
	auto units = [&](const std::vector<uint16_t>& inUnits) {
		for (uint16_t unit : inUnits)
			ioOut.Number(unit, 2);
	};
	switch (inMember.fStored) {
	case Stored::kByte:
		ioOut.Byte(Integer<uint8_t>(inValue, role));
		return;
	case Stored::kWord:
		ioOut.Number(Integer<uint16_t>(inValue, role), 2);
		return;
	// One case serves both, as they differ only in how they are shown: -1 and 4294967295 give the
	// same four bytes.
	case Stored::kLong:
	case Stored::kUnsigned:
		ioOut.Number(Integer<uint32_t>(inValue, role), 4);
		return;
	case Stored::kLowWord: {
		const uint16_t value = Integer<uint16_t>(inValue, role);
		ioOut.Byte(uint8_t(value & 0xFF));
		ioOut.Byte(uint8_t(value >> 8));
		return;
	}
	case Stored::kRect:
		if (!inValue.is_array() || inValue.size() != 4)
			throw LayoutError("rect wants [top, left, bottom, right]");
		for (const json& side : inValue)
			ioOut.Number(Integer<uint16_t>(side, role), 2);
		return;
	case Stored::kName:
		name(BytesOfText(inValue));
		return;
	case Stored::kFormat: {
		const std::vector<uint8_t> bytes = BytesOfText(inValue);
		name(bytes);
		// An even text plus its length byte is odd, so one 0 is added: 4 characters take 6 bytes,
		// 3 take 4, and an empty format takes 2.
		if (!(bytes.size() & 1))
			ioOut.Byte(0);
		return;
	}
	case Stored::kVariable: {
		const std::vector<uint8_t> bytes = BytesOfText(inValue);
		// The padded size is the text's size plus 2 and has to fit a byte itself: 253 + 2 = 255.
		if (bytes.size() > 253)
			throw LayoutError("variable is longer than 253 bytes");
		// Room for the length byte, the text and at least one 0, and never under 8. Three
		// characters give 8, with 8 - 3 - 1 = 4 zeros; seven give 9, with 9 - 7 - 1 = 1.
		const size_t padded = std::max<size_t>(8, bytes.size() + 2);
		ioOut.Byte(uint8_t(padded));
		name(bytes);
		ioOut.fData.insert(ioOut.fData.end(), padded - bytes.size() - 1, 0);
		return;
	}
	case Stored::kTip:
		if (inValue.is_object()) {
			// An object without "text" counts as an empty tip text.
			const std::vector<uint16_t> text = UTF8ToUnits(inValue.value("text", ""));
			// The count is read back as a signed word, so a larger one would turn negative.
			if (text.size() > 0x7FFF)
				throw LayoutError("tip text is too long");
			ioOut.Number(0xFFFF, 2);
			ioOut.Number(uint32_t(text.size()), 2);
			units(text);
		} else {
			ioOut.Number(Integer<uint16_t>(inValue, role), 2);
		}
		return;
	case Stored::kWide: {
		// Null and "" are stored differently, as a count of -1 and a count of 0, and have to stay
		// apart for the form to come back the same.
		if (inValue.is_null()) {
			ioOut.Number(0xFFFFFFFF, 4);
			return;
		}
		if (!inValue.is_string())
			throw LayoutError(std::string(role) + " wants a text or null");
		const std::vector<uint16_t> text = UTF8ToUnits(inValue.get<std::string>());
		ioOut.Number(uint32_t(text.size()), 4);
		// Matches the reader, which expects the closing 0 after a count above zero only.
		if (!text.empty()) {
			units(text);
			ioOut.Number(0, 2);
		}
		return;
	}
	case Stored::kEvents:
		if (!inValue.is_array() || inValue.size() != 2)
			throw LayoutError("events wants its two 32-bit words");
		ioOut.Number(8, 4);
		ioOut.Number(Integer<uint32_t>(inValue[0], role), 4);
		ioOut.Number(Integer<uint32_t>(inValue[1], role), 4);
		return;
	case Stored::kBag: {
		const std::vector<uint8_t> bytes = FromHex(inValue.get<std::string>());
		ioOut.Number(uint32_t(bytes.size()), 4);
		ioOut.Bytes(bytes);
		return;
	}
	case Stored::kText:
		// Must follow the same flag the reader of these bytes will see. WriteChunks updates it
		// from the Vers chunk, so that chunk has to precede the texts in the JSON too.
		if (!inState.fUnicodeTexts) {
			const std::vector<uint8_t> bytes = BytesOfText(inValue);
			ioOut.Number(uint32_t(bytes.size()), 4);
			ioOut.Bytes(bytes);
		} else {
			const std::vector<uint16_t> text = UTF8ToUnits(inValue.get<std::string>());
			// Two bytes per unit, as the stored count is in bytes.
			ioOut.Number(uint32_t(text.size() * 2), 4);
			units(text);
		}
		return;
	case Stored::kBytes: {
		const std::vector<uint8_t> bytes = FromHex(inValue.get<std::string>());
		// No length is stored with these bytes, so a wrong count would shift the members after
		// them when the chunk is read.
		if (bytes.size() != inMember.fCount)
			throw LayoutError(std::string(role) + " wants " + std::to_string(inMember.fCount) + " bytes");
		ioOut.Bytes(bytes);
		return;
	}
	case Stored::kStrings:
		ioOut.Number(uint32_t(inValue.size()), 2);
		for (const json& text : inValue)
			name(BytesOfText(text));
		return;
	case Stored::kLayers: {
		// The count comes before the current layer's byte, so the list is looked up first although
		// its items are written last.
		const json& list = inValue.at("list");
		ioOut.Number(uint32_t(list.size()), 2);
		ioOut.Byte(Integer<uint8_t>(inValue.at("current"), role));
		for (const json& layer : list) {
			ioOut.Byte(Integer<uint8_t>(layer.at("selectable"), role));
			ioOut.Byte(Integer<uint8_t>(layer.at("selectAll"), role));
			name(BytesOfText(layer.at("name")));
		}
		return;
	}
	case Stored::kLongs:
	case Stored::kWords:
		for (const json& value : inValue)
			ioOut.Number(Integer<uint32_t>(value, role), inMember.fStored == Stored::kLongs ? 4 : 2);
		return;
	case Stored::kRange: {
		const uint8_t kind = Integer<uint8_t>(inValue.at("kind"), role);
		ioOut.Byte(kind);
		ioOut.Byte(Integer<uint8_t>(inValue.at("pad"), role));
		// The key present picks the form, not the kind alone: a real or time that came out as hex
		// has "bytes" and no "real", and takes the last branch.
		if (kind == kRangeDate && inValue.contains("date")) {
			const json& date = inValue["date"];
			if (!date.is_array() || date.size() != 3)
				throw LayoutError(std::string(role) + ": a date wants three words");
			for (const json& word : date)
				ioOut.Number(Integer<uint16_t>(word, role), 2);
			const std::vector<uint8_t> rest = FromHex(inValue.at("rest").get<std::string>());
			// Together with the three words this keeps a date at the 10 bytes other values have.
			if (rest.size() != 4)
				throw LayoutError(std::string(role) + ": a date's rest wants 4 bytes");
			ioOut.Bytes(rest);
		} else if ((kind == kRangeReal || kind == kRangeTime) && inValue.contains("real")) {
			uBYTE extended[10] = {};
			ConvertDoubleToExtended80(inValue["real"].get<double>(), extended);
			ioOut.fData.insert(ioOut.fData.end(), extended, extended + 10);
		} else {
			const std::vector<uint8_t> bytes = FromHex(inValue.at("bytes").get<std::string>());
			if (bytes.size() != 10)
				throw LayoutError(std::string(role) + ": a range value wants 10 bytes");
			ioOut.Bytes(bytes);
		}
		return;
	}
	case Stored::kFormula: {
		std::vector<uint8_t> buffer;
		// A string is formula text and is parsed; anything else must hold "tokens", high byte
		// first. Both ways leave buffer in this machine's order.
		if (inValue.is_string()) {
			VString text;
			text.FromUTF8(inValue.get<std::string>());
			MemHandle parsed = ParseFormulaText(nullptr, text, nullptr, false, 0);
			if (!parsed)
				throw LayoutError(std::string(role) + ": the formula does not parse");
			buffer.assign(reinterpret_cast<const uint8_t*>(*parsed), reinterpret_cast<const uint8_t*>(*parsed) + GetMemHandleSize(parsed));
			DisposeMemHandle(parsed);
		} else {
			buffer = FromHex(inValue.at("tokens").get<std::string>());
			// Turns the hex into this machine's order and serves as its check, as it fails for
			// bytes that form no token buffer.
			if (!SwapFormulaBuffer(1, int32_t(buffer.size()), buffer.data()))
				throw LayoutError(std::string(role) + ": the tokens are no formula");
		}
		// The buffer is this machine's order now; the other order swaps it.
		if (ioOut.fBig && !SwapFormulaBuffer(0, int32_t(buffer.size()), buffer.data()))
			throw LayoutError(std::string(role) + ": the tokens are no formula");
		ioOut.Bytes(buffer);
		return;
	}
	case Stored::kStream: {
		const std::vector<uint8_t> stream = FromHex(inValue.get<std::string>());
		std::vector<uint8_t> native = stream;
		// The swap is done for both orders: the other order writes the stream as given, but a
		// failed swap is how a broken stream is noticed.
		if (stream.size() > size_t(INT32_MAX) || !SwapTokensStream(1, int32_t(native.size()), native.data()))
			throw LayoutError(std::string(role) + ": no tokens stream");
		ioOut.Bytes(ioOut.fBig ? stream : native);
		return;
	}
	case Stored::kRest:
		ioOut.Bytes(FromHex(inValue.get<std::string>()));
		return;
	}
}

// An ID is stored like a 32-bit number, so in the program's order its characters lie reversed: the
// bytes "MROF" are the ID "FORM".
std::string IDText(const uint8_t* inBytes, bool inBig)
{
	std::string id(reinterpret_cast<const char*>(inBytes), 4);
	return inBig ? id : std::string(id.rbegin(), id.rend());
}

// The chunks of a group's data (inBytes, from its kind on) as JSON.
json ReadChunks(const uint8_t* inBytes, size_t inSize, bool inBig, FormState& ioState)
{
	// Walks chunks made of ID, size, data and a pad byte after an odd size, and calls itself for
	// groups. Sizes are checked against what is left by Take, so a chunk cannot reach beyond its
	// group.
	json chunks = json::array();
	DataReader in{ inBytes, inSize, inBig };
	while (in.Left() > 0) {
		const std::string id = IDText(in.Take(4), inBig);
		const uint32_t size = in.Number(4);
		const uint8_t* data = in.Take(size);
		// The size does not count the pad. Data that ends right after an odd chunk is accepted
		// without one.
		if (size & 1 && in.Left() > 0)
			(void)in.Take(1);
		json chunk{ { "id", id } };
		if (id == "FORM") {
			// Both the kind and the subtraction below need these 4 bytes; a smaller size would
			// wrap to a huge one.
			if (size < 4)
				throw LayoutError("a group without its kind");
			chunk["kind"] = IDText(data, inBig);
			chunk["chunks"] = ReadChunks(data + 4, size - 4, inBig, ioState);
			chunks.push_back(chunk);
			continue;
		}
		// Limited to this chunk's data, so a member with a bad length throws instead of reading
		// into the next chunk.
		DataReader member{ data, size, inBig };
		if (const ChunkLayout* layout = FindLayout(id)) {
			for (const Member& m : layout->fMembers) {
				// A chunk may stop short of its layout. The missing roles are then left out of the
				// JSON, and WriteChunks produces the same shorter chunk.
				if (member.Left() == 0)
					break;
				json value = ReadMember(m, member, ioState);
				// A null from kWide is stored as a value; from these two it ends the members, and
				// what the reader has left goes to "bytes".
				if (value.is_null() && (m.fStored == Stored::kFormula || m.fStored == Stored::kStream))
					break;
				chunk[m.fRole] = std::move(value);
			}
			// Has to happen before the next chunk is read, as a TEXT there already depends on it.
			if (id == "Vers" && chunk.contains("stringFlags"))
				ioState.fUnicodeTexts = (chunk["stringFlags"].get<int>() & 1) != 0;
		}
		// Catches both a chunk without a layout, where fAt is still 0 and all of the data is kept,
		// and data left over after the known members.
		if (member.Left() > 0)
			chunk["bytes"] = Hex(data + member.fAt, member.Left());
		chunks.push_back(chunk);
	}
	return chunks;
}

// Undoes IDText. Four characters are required because the reader takes exactly four.
void PutID(DataWriter& ioOut, const std::string& inID)
{
	if (inID.size() != 4)
		throw LayoutError("a chunk ID of four characters is wanted, not \"" + inID + "\"");
	if (ioOut.fBig)
		ioOut.fData.insert(ioOut.fData.end(), inID.begin(), inID.end());
	else
		ioOut.fData.insert(ioOut.fData.end(), inID.rbegin(), inID.rend());
}

// Mirrors ReadChunks, including the order in which ioState changes. Other keys in a chunk that are
// no role of its layout are ignored.
void WriteChunks(const json& inChunks, DataWriter& ioOut, FormState& ioState)
{
	if (!inChunks.is_array())
		throw LayoutError("\"chunks\" wants an array");
	for (const json& chunk : inChunks) {
		const std::string id = chunk.at("id").get<std::string>();
		// The size stands before the data but is known only after it, so the data is built apart
		// and appended below.
		DataWriter data{ ioOut.fBig, {} };
		if (id == "FORM") {
			// The kind belongs to the group's data and is counted in its size.
			PutID(data, chunk.at("kind").get<std::string>());
			WriteChunks(chunk.at("chunks"), data, ioState);
		} else {
			const ChunkLayout* layout = FindLayout(id);
			bool ended = false;
			// An ID without a layout gets an empty list, so its content has to come from "bytes".
			for (const Member& m : layout ? layout->fMembers : std::vector<Member>()) {
				if (!chunk.contains(m.fRole)) {
					ended = true;
					// Goes on instead of stopping, to notice a later member that is present.
					// Members may be missing at the end only: with a gap, the later bytes would be
					// read as the missing one.
					continue;
				}
				if (ended)
					throw LayoutError(id + ": " + m.fRole + " follows a member left out");
				WriteMember(m, chunk[m.fRole], data, ioState);
			}
			if (chunk.contains("bytes")) {
				// Bytes of no known layout are the same in either order only in the program's.
				if (ioOut.fBig)
					throw LayoutError(id + " holds bytes of no known layout: it cannot be written in the other byte order");
				data.Bytes(FromHex(chunk["bytes"].get<std::string>()));
			}
			if (id == "Vers" && chunk.contains("stringFlags"))
				ioState.fUnicodeTexts = (chunk["stringFlags"].get<int>() & 1) != 0;
		}
		PutID(ioOut, id);
		// The size leaves out the pad, as the reader expects: 5 bytes of data are stored with size
		// 5 and take 4 + 4 + 5 + 1 = 14 bytes. The pads of nested chunks do count in their group's
		// size.
		ioOut.Number(uint32_t(data.fData.size()), 4);
		ioOut.Bytes(data.fData);
		if (data.fData.size() & 1)
			ioOut.Byte(0);
	}
}

// The form's data ("FORM" "LAYO") of the text, in either order.
std::vector<uint8_t> FormBytes(const json& inLayout, bool inBig)
{
	// Starts from a fresh state and supplies the outer group itself, so the document needs just
	// its "chunks"; other keys at its top are not looked at.
	DataWriter out{ inBig, {} };
	FormState state;
	WriteChunks(json::array({ { { "id", "FORM" }, { "kind", "LAYO" }, { "chunks", inLayout.at("chunks") } } }), out, state);
	return out.fData;
}

json FormText(const std::vector<uint8_t>& inBytes)
{
	// 12 bytes are the least a group can have: ID, size and kind.
	if (inBytes.size() < 12 || (std::memcmp(inBytes.data(), "MROF", 4) != 0 && std::memcmp(inBytes.data(), "FORM", 4) != 0))
		throw LayoutError("the data is no IFF form");
	// The first byte settles the order, since just the two spellings of the ID got this far: 'F'
	// for high byte first, 'M' for the program's order.
	const bool big = inBytes[0] == 'F';
	FormState state;
	json top = ReadChunks(inBytes.data(), inBytes.size(), big, state);
	// One outer group of kind LAYO is wanted; a second chunk beside it would be lost from the
	// result, so it is refused.
	if (top.size() != 1 || top[0].value("kind", "") != "LAYO")
		throw LayoutError("the data is no layout form");
	return json{ { "chunks", top[0]["chunks"] } };
}

// The form's data read by the document's kinds and written back by them, in the program's order.
bool Rewrite(CPseudoResDBQz* inStore, sLONG inNumber, MemHandle inData, std::vector<uint8_t>& outBytes)
{
	// What comes out is what the document's kinds write, which need not equal inData byte for
	// byte. outBytes is set on success alone.
	VLayoutDocument document(inStore, inNumber);
	if (!document.ReadFormData(inData, -1)) {
		std::fprintf(stderr, "qzform: the form does not read (%d)\n", int(document.GetLastError()));
		return false;
	}
	// Starts empty for WriteLayoutIFF to fill; the bytes are copied out before the handle is
	// disposed, so outBytes does not depend on it.
	MemHandle out = NewMemHandle(0);
	const bool written = out && document.WriteLayoutIFF(out, true);
	if (written)
		outBytes.assign(reinterpret_cast<const uint8_t*>(*out), reinterpret_cast<const uint8_t*>(*out) + GetMemHandleSize(out));
	else
		std::fprintf(stderr, "qzform: the form cannot be written back (%d)\n", int(document.GetLastError()));
	DisposeMemHandle(out);
	return written;
}

// The caller owns the handle and disposes it. A null result has to be tested, as Layout does
// before using it.
MemHandle HandleOf(const std::vector<uint8_t>& inBytes)
{
	MemHandle h = NewMemHandle(int32_t(inBytes.size()));
	if (h && !inBytes.empty())
		std::memcpy(*h, inBytes.data(), inBytes.size());
	return h;
}

} // namespace

int qzform::Layout(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	// Declared outside the try block, so it outlives the stores and documents made inside it.
	VProcess program;
	try {
		if (inArgs.size() == 4 && inArgs[1] == "--dump") {
			const sLONG number = StoredFormNumber(inArgs[3]);
			StoredResources store;
			if (!store.Open(inArgs[2], true))
				return 1;
			int16_t err = 0;
			MemHandle data = store.fStore->GetResource(kFormLayoutResType, number, &err);
			if (!data) {
				std::fprintf(stderr, "qzform: no stored form %s (%d)\n", inArgs[3].c_str(), int(err));
				return 1;
			}
			std::vector<uint8_t> bytes;
			// The dump shows the form after the document has read and written it, so it matches
			// what storing that same text would start from, not the raw stored bytes.
			if (!Rewrite(store.fStore, number, data, bytes))
				return 1;
			outStream << FormText(bytes).dump(1, '\t') << "\n";
			return 0;
		}
		// Recognized as the fifth argument only; another word there, or another count, ends in the
		// usage message.
		const bool swap = inArgs.size() == 5 && inArgs[4] == "--swap";
		if (inArgs.size() != 4 && !swap)
			throw UsageError("usage: qzform layout LAYOUT.json APP.QzB FORM [--swap] | qzform layout --dump APP.QzB FORM");
		const sLONG number = StoredFormNumber(inArgs[3]);
		std::ifstream file(inArgs[1]);
		if (!file)
			throw UsageError("cannot read " + inArgs[1]);
		// The last argument lets the JSON text hold comments, which are skipped.
		const json layout = json::parse(file, nullptr, true, true);
		// Done before the store is opened, so a faulty layout is reported without touching the
		// store. The program's order is used because the document reads the bytes next.
		const std::vector<uint8_t> text = FormBytes(layout, false);
		StoredResources store;
		if (!store.Open(inArgs[2], false))
			return 1;
		MemHandle data = HandleOf(text);
		std::vector<uint8_t> bytes;
		const bool rewritten = data && Rewrite(store.fStore, number, data, bytes);
		DisposeMemHandle(data);
		if (!rewritten)
			return 1;
		// The other order is made by way of the text. A chunk with bytes of no known layout throws
		// here, before AddResourceData, so nothing is stored in that case.
		if (swap)
			bytes = FormBytes(FormText(bytes), true);
		VString name;
		// The resource is stored with a null name and the current time; the form is found by its
		// type and number.
		name.SetNull(true);
		VResourceInfo info(name, VTime::Now());
		sLONG stamp = 0;
		const int16_t err = store.fStore->AddResourceData(bytes.data(), sLONG(bytes.size()), kFormLayoutResType, number, &info, &stamp, true);
		if (err != kPseudoResOK) {
			std::fprintf(stderr, "qzform: cannot store the form (%d)\n", int(err));
			return 1;
		}
		return 0;
	} catch (const json::exception& e) {
		std::fprintf(stderr, "qzform: %s\n", e.what());
		return 1;
	} catch (const LayoutError& e) {
		std::fprintf(stderr, "qzform: %s\n", e.what());
		return 1;
	}
}

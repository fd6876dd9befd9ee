// Stored forms: reading both byte orders, writing back, compiling, refusing damaged data,
// and the document's names.

#include "forms/layout/EditableObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/lists/FormListBlock.h"
#include "forms/lists/VFormList_resource.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "support/SanitizerShare.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/text/MacText.h"
#include "runtime/text/VUniToMacConverter.h"
#include "ShiftedMacCharset.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds stored-form bytes in either byte order, as the fixture writer does.
class FormBytes {
public:
	explicit FormBytes(bool inBig) : fBig(inBig) {}
	std::string Word(int16_t inValue) const { return Number(uint16_t(inValue), 2); }
	std::string Long(uint32_t inValue) const { return Number(inValue, 4); }
	std::string ID(const char* inCode) const
	{
		std::string id(inCode, 4);
		return fBig ? id : std::string(id.rbegin(), id.rend());
	}
	std::string Chunk(const char* inCode, const std::string& inData) const
	{
		std::string out = ID(inCode) + Long(uint32_t(inData.size())) + inData;
		if (inData.size() & 1)
			out.push_back('\0');
		return out;
	}
	std::string Group(const char* inType, const std::vector<std::string>& inChunks) const
	{
		std::string data = ID(inType);
		for (const std::string& chunk : inChunks)
			data += chunk;
		return Chunk("FORM", data);
	}
	std::string Object(const char* inCode, int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) const
	{
		std::string rect = Word(inTop) + Word(inLeft) + Word(inBottom) + Word(inRight);
		// Drawn shapes: no name, painter 0, border 1, layout flags, level and layout bytes 0.
		for (const char* shape : { "RECT", "RRCT", "OVAL", "LINE", "GRUP" }) {
			if (std::strcmp(inCode, shape) == 0)
				return Chunk(inCode, rect + Short("") + Long(0) + Word(1) + std::string(5, '\0'));
		}
		// Static texts and group boxes: older colours, then an empty text.
		if (std::strcmp(inCode, "TEXT") == 0 || std::strcmp(inCode, "GRPB") == 0)
			return Chunk(inCode, rect + std::string(9, '\0') + Long(0));
		return Chunk(inCode, rect + std::string("\x01\x02\x03\x04", 4));
	}
	// Fields and variables: the rectangle, flags A and B, a kept word, the tip and method
	// numbers, the display format (padded to an even length), then the kind's own bytes.
	std::string Editable(const char* inCode, int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight, int16_t inMethod, const std::string& inFormat) const
	{
		std::string data = Word(inTop) + Word(inLeft) + Word(inBottom) + Word(inRight) + std::string("\x00\x01", 2) + Word(0) + Word(0) + Word(inMethod) + Short(inFormat);
		if (data.size() & 1)
			data.push_back('\0');
		// A field's identification block: field 1 of table 1, no older event flag.
		if (std::strcmp(inCode, "FILD") == 0)
			return Chunk(inCode, data + Word(1) + Word(1) + std::string(2, '\0'));
		// A variable: its name "v" padded to 8 bytes, then the kind block (an input).
		if (std::strcmp(inCode, "VAR ") == 0)
			return Chunk(inCode, data + std::string("\x08\x01v\0\0\0\0\0\0", 9) + Long(0) + Long(0) + std::string(10, '\0'));
		return Chunk(inCode, data + std::string("\x01\x02\x03\x04", 4));
	}
	// A list box: the frame's head (rectangle, name, painter, border, layout flags, level, the
	// variable in UTF-16 with its count, its kind), then an "LBOX" chunk holding inBag's bytes.
	std::string ListBox(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight, const std::string& inName, const std::string& inVariable, const std::string& inBag = {}) const
	{
		std::string data = Word(inTop) + Word(inLeft) + Word(inBottom) + Word(inRight) + Short(inName) + Word(6) + Word(1) + std::string(2, '\0') + Long(uint32_t(inVariable.size()));
		for (char c : inVariable)
			data += Word(int16_t(c));
		if (!inVariable.empty())
			data += Word(0);
		data += std::string(1, '\1');
		return Chunk("GDTL", data) + Chunk("LBOX", Long(uint32_t(inBag.size())) + inBag);
	}
	static std::string Short(const std::string& inText) { return std::string(1, char(inText.size())) + inText; }
	std::string Vers(int16_t inVersion, uint16_t inFlags) const
	{
		std::string flags(reinterpret_cast<const char*>(&inFlags), 2); // bytes: never swapped
		return Chunk("Vers", Word(inVersion) + Long(0) + flags);
	}
	// "FLAG" up to the strings, then (unless inStringsOnly) the rest with the byte count.
	std::string Flag(const std::string& inTitle, bool inStringsOnly, uint32_t inCount = 8, const std::string& inInherited = "") const
	{
		std::string data(1, '\0');
		data += Long(3);
		for (int16_t size : { 10, 2000, 20, 1500, 400, 300 })
			data += Word(size);
		data += std::string("\x01\x00\x00", 3) + Short("") + Short(inTitle);
		if (inStringsOnly)
			return Chunk("FLAG", data);
		data += Long(0) + Word(0) + Short(inInherited) + Long(inCount) + Long(3) + Long(0x100) + std::string(4, '\0') + std::string(1, '\1') + Long(7);
		return Chunk("FLAG", data);
	}
	std::string Basic(const std::string& inFlag, const std::string& inVers = {}) const
	{
		return Group("LAYO", { inVers.empty() ? Vers(6, 15) : inVers, inFlag, Chunk("PAG#", Word(1)), Object("RECT", 10, 10, 30, 40), Chunk("PAGE", Word(0)),
								 Object("TEXT", 50, 60, 70, 80), Object("GRUP", 80, 20, 120, 200), Group("OBJG", { Object("OVAL", 80, 20, 100, 100), Object("LINE", 100, 120, 120, 200) }),
								 Editable("VAR ", 130, 20, 150, 220, 7, "###"), Chunk("PAGE", Word(1)) });
	}

private:
	std::string Number(uint32_t inValue, int inSize) const
	{
		std::string out;
		for (int i = 0; i < inSize; ++i) {
			int shift = fBig ? 8 * (inSize - 1 - i) : 8 * i;
			out.push_back(char((inValue >> shift) & 0xFF));
		}
		return out;
	}
	bool fBig;
};

struct Data {
	explicit Data(const std::string& inBytes) : fHandle(NewMemHandle(int32_t(inBytes.size())))
	{
		std::memcpy(*fHandle, inBytes.data(), inBytes.size());
	}
	~Data() { DisposeMemHandle(fHandle); }
	std::string Bytes() const { return std::string(*fHandle, size_t(GetMemHandleSize(fHandle))); }
	MemHandle fHandle;
};

std::vector<std::string> PageNames(const VLayoutDocument& inDocument, int32_t inPage)
{
	std::vector<std::string> names;
	for (const auto& object : inDocument.GetPageList()->GetPage(inPage))
		names.push_back(object->GetName().ToUTF8());
	return names;
}

class StoredFormOrders : public ::testing::TestWithParam<bool> {};

TEST_P(StoredFormOrders, ReadPagesGroupsAndProperties)
{
	FormBytes bytes(GetParam());
	Data data(bytes.Basic(bytes.Flag("Caf\xC3\xA9", false)));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	ASSERT_EQ(document.GetPageList()->CountPages(), 2);
	EXPECT_EQ(PageNames(document, 0), (std::vector<std::string>{ "Rectangle1" }));
	EXPECT_EQ(PageNames(document, 1), (std::vector<std::string>{ "Text1", "Group1", "Variable1" }));
	const LayoutObject& group = *document.GetPageList()->GetPage(1)[1];
	ASSERT_EQ(group.GetMembers().size(), 2u);
	EXPECT_EQ(group.GetMembers()[1]->GetName().ToUTF8(), "Line1");
	EXPECT_EQ(group.GetMembers()[1]->GetParent(), &group);
	EXPECT_EQ(document.GetPageList()->GetPage(0)[0]->GetRect(), (MacRect{ 10, 10, 30, 40 }));
	const FormProperties& props = document.GetProperties();
	// The string flags are bytes: 15 in either order, so the title is UTF-8.
	EXPECT_EQ(props.fStringFlags, 15);
	EXPECT_EQ(props.fWindowTitle.ToUTF8(), "Caf\xC3\xA9");
	EXPECT_EQ(props.fMaxWidth, 2000);
	EXPECT_EQ(props.fEvents.fWords[1], 0x100u);
	EXPECT_TRUE(props.fMemorizeGeometry);
	EXPECT_EQ(props.fStamp, 7u);
	const auto* variable = dynamic_cast<const EditableObject*>(document.GetPageList()->GetPage(1)[2].get());
	ASSERT_NE(variable, nullptr);
	EXPECT_EQ(variable->GetDisplayFormatText().ToUTF8(), "###");
	EXPECT_EQ(variable->GetMethodNumber(), 7);
	EXPECT_EQ(variable->GetEntryFlagB(), 1);
	std::vector<sLONG> methods;
	document.GetObjectMethodIDs(1, methods);
	EXPECT_EQ(methods, (std::vector<sLONG>{ 7 }));
	EXPECT_EQ(ReadLayoutVersion(data.fHandle), 0);
	EXPECT_TRUE(document.IsChangeable());
}

TEST_P(StoredFormOrders, CompileToTheSameRecords)
{
	FormBytes bytes(GetParam());
	Data data(bytes.Basic(bytes.Flag("Stored", false)));
	VLayoutDocument document(nullptr, 0);
	MemHandle record = nullptr;
	ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, record)) << document.GetLastError();
	const FormHeaderRecord& form = *GetFormHeader(record);
	EXPECT_EQ(form.fPageCount, 1);
	EXPECT_EQ(form.fHeader.fName->ToUTF8(), "Stored");
	EXPECT_EQ(form.fMinWidth, 10);
	EXPECT_EQ(form.fMaxHeight, 1500);
	EXPECT_EQ(form.fFormWidth, 400);
	EXPECT_EQ(form.fGeometryStamp, 7u);
	EXPECT_EQ(form.fMemorizeGeometry, 1);
	EXPECT_EQ(CountRecordChain(GetFormPage(record, 0)->fFirst), 1);
	// Page 1: the text, the group, its two members, the variable.
	EXPECT_EQ(CountRecordChain(GetFormPage(record, 1)->fFirst), 5);
	const ObjectDescriptionRecord* variable = GetObjectRecord(GetFormPage(record, 1)->fLast);
	ASSERT_NE(variable, nullptr);
	EXPECT_EQ(variable->fHeader.fName->ToUTF8(), "Variable1");
	EXPECT_EQ(variable->fRect, (MacRect{ 130, 20, 150, 220 }));
	EXPECT_EQ(variable->fMethodReference, 7);
	// The variable's method is the page's object method.
	std::vector<sLONG> methods;
	document.GetObjectMethodIDs(1, methods);
	EXPECT_TRUE(methods.empty()); // a compilation keeps no objects
	// Page 0's chain runs in front of page 1's.
	MemHandle first = GetRecordPageChain(record, 1);
	EXPECT_EQ(first, GetFormPage(record, 0)->fFirst);
	EXPECT_EQ(CountRecordChain(first), 6);
	EXPECT_EQ(CountRecordChain(GetRecordPageChain(record, 0)), 1);
	// The header and every object record share the compilation's arena, which goes with them.
	VFormRecordArena* arena = GetRecordArena(record);
	ASSERT_NE(arena, nullptr);
	for (int32_t page = 0; page <= 1; ++page)
		for (MemHandle h = GetFormPage(record, page)->fFirst; h; h = GetRecordHeader(h)->fNext)
			EXPECT_EQ(GetRecordArena(h), arena);
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	DisposeFormHeaderRecord(record);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas - 1);
}

// Stored names, UTF-8 (string flags 15) or Mac characters (flags 0), become the records'
// names as the document reads them; a nameless object gets its default name either way.
TEST_P(StoredFormOrders, CompiledNamesAreTheStoredOnes)
{
	FormBytes bytes(GetParam());
	auto shape = [&](const char* inCode, const std::string& inName) {
		return bytes.Chunk(inCode, bytes.Word(0) + bytes.Word(0) + bytes.Word(20) + bytes.Word(30) + FormBytes::Short(inName) + bytes.Long(0) + bytes.Word(1) + std::string(5, '\0'));
	};
	auto field = [&](const std::string& inName) {
		std::string data = bytes.Word(40) + bytes.Word(0) + bytes.Word(60) + bytes.Word(90) + std::string("\x00\x01", 2) + bytes.Word(0) + bytes.Word(0) + bytes.Word(0) + FormBytes::Short("") + std::string(1, '\0');
		return bytes.Chunk("FILD", data + bytes.Word(1) + bytes.Word(1) + std::string(2, '\0') + bytes.Long(0) + bytes.Word(0) + FormBytes::Short(inName));
	};
	struct Case {
		uint16_t fFlags;
		std::string fRect, fField;
	};
	for (const Case& test : { Case{ 15, "Zo\xC3\xAB", "Caf\xC3\xA9 total" }, Case{ 0, "Zo\x91", "Caf\x8E total" } }) {
		SCOPED_TRACE(test.fFlags);
		Data data(bytes.Group("LAYO", { bytes.Vers(6, test.fFlags), bytes.Chunk("PAG#", bytes.Word(1)), bytes.Chunk("PAGE", bytes.Word(0)), shape("RECT", test.fRect), shape("OVAL", ""), field(test.fField), bytes.Chunk("PAGE", bytes.Word(1)) }));
		const std::vector<std::string> expected{ "Zo\xC3\xAB", "Oval1", "Caf\xC3\xA9 total" };
		VLayoutDocument reader(nullptr, 0);
		ASSERT_TRUE(reader.ReadFormData(data.fHandle, -1)) << reader.GetLastError();
		EXPECT_EQ(PageNames(reader, 1), expected);
		VLayoutDocument compiler(nullptr, 0);
		MemHandle record = nullptr;
		ASSERT_TRUE(compiler.BuildRuntimeFormRecord(data.fHandle, record)) << compiler.GetLastError();
		std::vector<std::string> names;
		for (MemHandle h = GetFormPage(record, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
			names.push_back(GetRecordHeader(h)->fName->ToUTF8());
		EXPECT_EQ(names, expected);
		DisposeFormHeaderRecord(record);
	}
}

// After the compile, as the form runtime edits its chain: names rewritten and read back,
// records of another making inserted, one removed and disposed while the form lives; a second
// compilation of the same form disposed while the first is open leaves the first's records,
// and a name kept from it stays readable after its arena went.
TEST_P(StoredFormOrders, CompiledRecordsEditedInsertedAndRemoved)
{
	FormBytes bytes(GetParam());
	auto shape = [&](const char* inCode, const std::string& inName, int16_t inTop) {
		return bytes.Chunk(inCode, bytes.Word(inTop) + bytes.Word(0) + bytes.Word(int16_t(inTop + 20)) + bytes.Word(30) + FormBytes::Short(inName) + bytes.Long(0) + bytes.Word(1) + std::string(5, '\0'));
	};
	Data data(bytes.Group("LAYO", { bytes.Vers(6, 15), bytes.Chunk("PAG#", bytes.Word(1)), bytes.Chunk("PAGE", bytes.Word(0)), shape("RECT", "Box", 0), shape("OVAL", "", 30),
									  shape("RECT", "Caf\xC3\xA9", 60), shape("LINE", "Rule", 90), bytes.Chunk("PAGE", bytes.Word(1)) }));
	auto chainNames = [](MemHandle inForm) {
		std::vector<std::string> names;
		for (MemHandle h = GetFormPage(inForm, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
			names.push_back(GetRecordHeader(h)->fName->ToUTF8());
		return names;
	};
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	MemHandle form = CompileFormResource(nullptr, 0, data.fHandle);
	MemHandle again = CompileFormResource(nullptr, 0, data.fHandle);
	ASSERT_TRUE(form && again);
	const std::vector<std::string> compiled{ "Box", "Oval1", "Caf\xC3\xA9", "Rule" };
	ASSERT_EQ(chainNames(form), compiled);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 2);

	PageEntry* page = GetFormPage(form, 1);
	MemHandle box = page->fFirst;
	MemHandle oval = GetRecordHeader(box)->fNext;
	MemHandle cafe = GetRecordHeader(oval)->fNext;
	const VString kept = *GetRecordHeader(box)->fName;
	// Renamed: assigned, appended to, one unit changed.
	*GetRecordHeader(box)->fName = VString("Frame");
	GetRecordHeader(oval)->fName->AppendCString("b");
	GetRecordHeader(cafe)->fName->SetUniChar(1, u'K');
	// Inserted: a record made after the compile, and one of another form's compilation.
	MemHandle plain = NewObjectDescriptionRecord(kRecordKindShape);
	ASSERT_NE(plain, nullptr);
	*GetRecordHeader(plain)->fName = VString("Added");
	GetRecordHeader(plain)->fNext = oval;
	GetRecordHeader(box)->fNext = plain;
	MemHandle foreign = GetFormPage(again, 1)->fFirst;
	GetFormPage(again, 1)->fFirst = GetRecordHeader(foreign)->fNext;
	GetRecordHeader(foreign)->fNext = nullptr;
	GetRecordHeader(page->fLast)->fNext = foreign;
	page->fLast = foreign;
	// Removed: the oval, unlinked and disposed while the form lives.
	GetRecordHeader(plain)->fNext = cafe;
	DisposeDescriptionRecord(oval);
	EXPECT_EQ(chainNames(form), (std::vector<std::string>{ "Frame", "Added", "Kaf\xC3\xA9", "Rule", "Box" }));
	EXPECT_EQ(kept, VString("Box"));
	EXPECT_EQ(chainNames(again), (std::vector<std::string>{ "Oval1", "Caf\xC3\xA9", "Rule" }));

	// The second compilation goes while the first is open; its record in the first's chain
	// keeps its arena.
	DisposeFormHeaderRecord(again);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 2);
	EXPECT_EQ(chainNames(form), (std::vector<std::string>{ "Frame", "Added", "Kaf\xC3\xA9", "Rule", "Box" }));
	DisposeFormHeaderRecord(form);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
	EXPECT_EQ(kept, VString("Box"));
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1);
}

// Mac names (string flags 0) read as the application's character set reads their bytes,
// ASCII or not, in the document and in the records: under a set that reads 'A' as 'Z' the
// name "AB" is "ZB", under the Roman set it stays "AB".
TEST_P(StoredFormOrders, MacNamesReadThroughTheCharacterSet)
{
	FormBytes bytes(GetParam());
	auto shape = [&](const std::string& inName) {
		return bytes.Chunk("RECT", bytes.Word(0) + bytes.Word(0) + bytes.Word(20) + bytes.Word(30) + FormBytes::Short(inName) + bytes.Long(0) + bytes.Word(1) + std::string(5, '\0'));
	};
	auto variable = [&](const std::string& inName) {
		std::string data = bytes.Word(40) + bytes.Word(0) + bytes.Word(60) + bytes.Word(90) + std::string("\x00\x01", 2) + bytes.Word(0) + bytes.Word(0) + bytes.Word(0) + FormBytes::Short("") + std::string(1, '\0');
		data += std::string("\x08\x02vX\0\0\0\0\0", 9) + bytes.Long(0) + bytes.Long(0) + std::string(10, '\0') + bytes.Long(0) + bytes.Word(0) + FormBytes::Short(inName);
		return bytes.Chunk("VAR ", data);
	};
	const std::vector<std::string> stored{ "Rectangle 7", "AB", "Caf\x8E", "", "Q" };
	ShiftedMacCharset shifted;
	ASSERT_TRUE(shifted.Get());
	VUniToMacConverter* previous = GetApplicationConverter();
	for (VUniToMacConverter* converter : { previous, shifted.Get() }) {
		SetApplicationConverter(converter);
		SCOPED_TRACE(converter->GetScriptCode());
		std::vector<std::string> objects{ bytes.Vers(6, 0), bytes.Chunk("PAG#", bytes.Word(1)), bytes.Chunk("PAGE", bytes.Word(0)) };
		std::vector<std::string> expected;
		for (size_t i = 0; i < stored.size(); ++i) {
			objects.push_back(i % 2 ? variable(stored[i]) : shape(stored[i]));
			VString name;
			ASSERT_TRUE(CopyMacTextToString(stored[i].data(), int32_t(stored[i].size()), name));
			expected.push_back(stored[i].empty() ? (i % 2 ? "Variable1" : "Rectangle1") : name.ToUTF8());
		}
		objects.push_back(bytes.Chunk("PAGE", bytes.Word(1)));
		Data data(bytes.Group("LAYO", objects));
		VLayoutDocument reader(nullptr, 0);
		ASSERT_TRUE(reader.ReadFormData(data.fHandle, -1)) << reader.GetLastError();
		EXPECT_EQ(PageNames(reader, 1), expected);
		VLayoutDocument compiler(nullptr, 0);
		MemHandle record = nullptr;
		ASSERT_TRUE(compiler.BuildRuntimeFormRecord(data.fHandle, record)) << compiler.GetLastError();
		std::vector<std::string> names;
		for (MemHandle h = GetFormPage(record, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
			names.push_back(GetRecordHeader(h)->fName->ToUTF8());
		EXPECT_EQ(names, expected);
		DisposeFormHeaderRecord(record);
	}
	SetApplicationConverter(previous);
}

// What a compiled object record holds, as text: its bytes (links, name and owned blocks left
// out), its name without a closing number (default names count the document's objects), and
// its parts' texts, font and drawing.
std::string DescribeCompiledRecord(MemHandle inRecord)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inRecord);
	if (!record)
		return "no record";
	std::string bytes(*inRecord, size_t(GetMemHandleSize(inRecord)));
	auto blank = [&bytes](size_t inOffset, size_t inSize) { bytes.replace(inOffset, inSize, inSize, '\0'); };
	blank(offsetof(ObjectDescriptionRecord, fHeader) + offsetof(RecordHeader, fNext), sizeof(MemHandle));
	blank(offsetof(ObjectDescriptionRecord, fHeader) + offsetof(RecordHeader, fLink), sizeof(MemHandle));
	blank(offsetof(ObjectDescriptionRecord, fHeader) + offsetof(RecordHeader, fName), sizeof(VString*));
	blank(offsetof(ObjectDescriptionRecord, fEntryControl), sizeof(MemHandle));
	blank(offsetof(ObjectDescriptionRecord, fParts), sizeof(ObjectDescriptionParts*));
	std::string text;
	for (unsigned char byte : bytes)
		text += std::to_string(int(byte)) + ",";
	std::string name = record->fHeader.fName->ToUTF8();
	name.erase(name.find_last_not_of("0123456789") + 1);
	text += " name " + name;
	text += std::string(" entry control ") + (record->fEntryControl ? "yes" : "no");
	const ObjectDescriptionParts& parts = *record->fParts;
	text += " variable " + parts.fVariableName.ToUTF8() + " text " + parts.fText.ToUTF8() + " format " + (parts.fFormat ? "yes" : "no");
	if (const VLayoutObjectFontSpec* font = parts.fFontSpec.get())
		text += " font " + font->fName.ToUTF8() + "/" + std::to_string(font->fSize) + "/" + std::to_string(font->fFace) + "/" + std::to_string(font->fJustification) + "/" + std::to_string(font->fStyleSheet) + "/" + std::to_string(font->fTheme);
	if (const VLayoutObjectDrawingSpec* drawing = parts.fDrawingSpec.get())
		text += " drawing " + std::to_string(drawing->GetLineWidth()) + "/" + std::to_string(drawing->GetDashIndex()) + "/" + std::to_string(drawing->GetLineMode()) + "/" + std::to_string(drawing->GetFillMode()) + "/" + std::to_string(drawing->GetCornerRadius()) + "/" + std::to_string(drawing->GetLineColorCode()) + "/" + std::to_string(drawing->GetFillColorCode());
	if (parts.GetPicture()) {
		const VPictureData* picture = parts.GetPicture()->GetPicture().GetData();
		text += " picture " + (picture ? std::string(picture->GetBytes().begin(), picture->GetBytes().end()) : std::string("none"));
	}
	return text;
}

// The last record of page 1 of the compiled form, described; the error when it does not compile.
std::string DescribeLastCompiledObject(const std::string& inForm)
{
	Data data(inForm);
	VLayoutDocument document(nullptr, 0);
	MemHandle record = nullptr;
	if (!document.BuildRuntimeFormRecord(data.fHandle, record))
		return "error " + std::to_string(document.GetLastError());
	std::string text = DescribeCompiledRecord(GetFormPage(record, 1)->fLast);
	DisposeFormHeaderRecord(record);
	return text;
}

// A compilation reads every object of a kind into one object reset after each record: a chunk
// of each kind, read after one of every kind (its own among them, with a name, a format, a
// method, a text, a painter or a border set), compiles to the record it gives alone.
TEST_P(StoredFormOrders, EachKindReadsAfterAnyOtherAsItReadsAlone)
{
	FormBytes b(GetParam());
	const std::string rect = b.Word(5) + b.Word(6) + b.Word(25) + b.Word(46);
	auto shape = [&](const char* inCode, const std::string& inName, uint32_t inPainter, int16_t inBorder, const std::string& inTail) {
		return b.Chunk(inCode, rect + FormBytes::Short(inName) + b.Long(inPainter) + b.Word(inBorder) + inTail);
	};
	// Each kind plain, then with what it can hold set.
	std::vector<std::pair<std::string, std::string>> plain, full;
	for (const char* code : { "RECT", "RRCT", "OVAL", "LINE" }) {
		plain.emplace_back(code, b.Object(code, 10, 10, 30, 40));
		full.emplace_back(code, shape(code, "Shaped", 3, 2, std::string("\x05\x03\x02\x01\x01", 5)));
	}
	plain.emplace_back("GRID", shape("GRID", "", 0, 1, std::string("\x00", 1) + b.Word(2) + b.Word(2) + std::string(4, '\0')));
	full.emplace_back("GRID", shape("GRID", "Cells", 3, 2, std::string("\x05", 1) + b.Word(3) + b.Word(4) + std::string("\x03\x02\x01\x01", 4)));
	// Texts: older colours, the text (UTF-16 units), the name, sizing, two older fill longs,
	// painter and border, the level, visibility, hidden and extra bytes, the rotation.
	auto text = [&](const char* inCode, const std::string& inText, const std::string& inName, int16_t inBorder, int16_t inRotation) {
		std::string units;
		for (char c : inText)
			units += b.Word(int16_t(c));
		return b.Chunk(inCode, rect + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9) + b.Long(uint32_t(units.size())) + units + FormBytes::Short(inName) + std::string(1, '\x02') + b.Long(1) + b.Long(2)
								  + b.Long(4) + b.Word(inBorder) + std::string("\x01\x01\x01\x01", 4) + b.Word(inRotation));
	};
	for (const char* code : { "TEXT", "GRPB" }) {
		plain.emplace_back(code, b.Object(code, 10, 10, 30, 40));
		full.emplace_back(code, text(code, "Hello", "Label", 2, 90));
	}
	for (const char* code : { "FILD", "VAR ", "QUIL", "TABU" }) {
		plain.emplace_back(code, b.Editable(code, 10, 10, 30, 40, 0, ""));
		full.emplace_back(code, b.Editable(code, 5, 6, 25, 46, 9, "###,##0.00"));
	}
	// List boxes: the frame's head, an empty description, then a named one with a variable.
	plain.emplace_back("GDTL", b.ListBox(10, 10, 30, 40, "", ""));
	full.emplace_back("GDTL", b.ListBox(5, 6, 25, 46, "Box", "<>arr"));
	// Pictures: no picture data, then the name, options, a long, a word and five bytes.
	auto pictureTail = [&](const std::string& inName) { return FormBytes::Short(inName) + std::string("\x01\x04\x02", 3) + b.Long(0) + b.Word(1) + std::string("\x03\x00\x00\x00\x05", 5); };
	plain.emplace_back("PICT", b.Chunk("PICT", b.Word(10) + b.Word(10) + b.Word(30) + b.Word(40) + b.Long(0) + pictureTail("")));
	full.emplace_back("PICT", b.Chunk("PICT", rect + b.Long(0) + pictureTail("Logo")));
	plain.emplace_back("SPIC", b.Chunk("SPIC", b.Word(10) + b.Word(10) + b.Word(30) + b.Word(40) + b.Word(1) + FormBytes::Short("") + pictureTail("")));
	full.emplace_back("SPIC", b.Chunk("SPIC", rect + b.Word(12) + FormBytes::Short("Star") + pictureTail("Lib")));
	// Subforms: name, painter and border, flags, table, detail and list forms, layout bytes,
	// actions, base bytes, vertical bar, method, data source, the event mask, the type hint.
	auto subform = [&](const std::string& inRect, const std::string& inName, const std::string& inDetail, const std::string& inList, int16_t inTable) {
		return b.Chunk("MULT", inRect + FormBytes::Short(inName) + b.Long(0) + b.Word(1) + b.Word(0x1900) + b.Word(inTable) + FormBytes::Short(inDetail) + FormBytes::Short(inList)
								   + std::string("\x00\x00\x00\x00\x0C\x0E\x02\x00\x00\x01", 10) + b.Long(0) + b.Long(0) + b.Long(8) + b.Long(0) + b.Long(0) + std::string(1, '\0'));
	};
	plain.emplace_back("MULT", subform(b.Word(10) + b.Word(10) + b.Word(30) + b.Word(40), "", "", "", 0));
	full.emplace_back("MULT", subform(rect, "Lines", "Detail", "List", 3));
	const std::string prefix = b.Vers(6, 15) + b.Chunk("PAG#", b.Word(1)) + b.Chunk("PAGE", b.Word(0));
	auto compiles = [&](const std::string& inChunk) { return DescribeLastCompiledObject(b.Group("LAYO", { prefix, inChunk, b.Chunk("PAGE", b.Word(1)) })).rfind("error", 0) != 0; };
	// Every chunk of the table is one the kind reads.
	std::vector<std::string> before;
	for (const auto* list : { &full, &plain }) {
		for (const auto& [code, chunk] : *list) {
			EXPECT_TRUE(compiles(chunk)) << code << (list == &full ? " full" : " plain");
			before.push_back(chunk);
		}
	}
	const std::string font = b.Chunk("FONT", b.Word(3) + b.Word(14) + b.Word(1) + b.Word(1) + b.Word(-1) + b.Word(0));
	int compiled = 0;
	for (const auto& [code, chunk] : plain) {
		SCOPED_TRACE(code);
		const std::string alone = DescribeLastCompiledObject(b.Group("LAYO", { prefix, chunk, b.Chunk("PAGE", b.Word(1)) }));
		compiled += alone.rfind("error", 0) != 0;
		for (size_t i = 0; i < before.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_EQ(DescribeLastCompiledObject(b.Group("LAYO", { prefix, before[i], chunk, b.Chunk("PAGE", b.Word(1)) })), alone);
		}
		// Every kind before it in one form, the font of the form set first.
		std::vector<std::string> chunks{ prefix, font };
		chunks.insert(chunks.end(), before.begin(), before.end());
		chunks.push_back(chunk);
		chunks.push_back(b.Chunk("PAGE", b.Word(1)));
		std::vector<std::string> aloneChunks{ prefix, font, chunk, b.Chunk("PAGE", b.Word(1)) };
		EXPECT_EQ(DescribeLastCompiledObject(b.Group("LAYO", chunks)), DescribeLastCompiledObject(b.Group("LAYO", aloneChunks)));
	}
	// The table reads real records, not errors.
	EXPECT_GE(compiled, 10);
}

// Fields and the areas drawn as placeholders compile, on either road, with a white fill and a
// black line of width 1, every other setting as a new drawing's; each record has its own.
TEST_P(StoredFormOrders, PlaceholdersDrawWhiteWithABlackLine)
{
	FormBytes b(GetParam());
	const std::string prefix = b.Vers(6, 15) + b.Chunk("PAG#", b.Word(1)) + b.Chunk("PAGE", b.Word(0));
	VLayoutObjectDrawingSpec fresh;
	for (const char* code : { "FILD", "QUIL", "TABU" }) {
		for (const bool throughObjects : { false, true }) {
			SCOPED_TRACE(std::string(code) + (throughObjects ? " through objects" : " direct"));
			Data data(b.Group("LAYO", { prefix, b.Editable(code, 10, 10, 30, 40, 0, ""), b.Editable(code, 50, 10, 70, 40, 0, "##"), b.Chunk("PAGE", b.Word(1)) }));
			VLayoutDocument document(nullptr, 0);
			document.SetCompilesThroughObjects(throughObjects);
			MemHandle form = nullptr;
			ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
			const PageEntry* page = GetFormPage(form, 1);
			ASSERT_TRUE(page->fFirst && page->fLast && page->fFirst != page->fLast);
			const VLayoutObjectDrawingSpec* drawings[2] = {};
			for (int i = 0; i < 2; ++i) {
				drawings[i] = GetObjectRecord(i == 0 ? page->fFirst : page->fLast)->fParts->fDrawingSpec.get();
				ASSERT_NE(drawings[i], nullptr);
				EXPECT_EQ(drawings[i]->GetFillColor(), VQzColor::White());
				EXPECT_EQ(drawings[i]->GetLineColor(), VQzColor::Black());
				EXPECT_EQ(drawings[i]->GetLineWidth(), 1);
				VLayoutObjectDrawingSpec others = *drawings[i];
				others.SetFillColor(fresh.GetFillColor());
				others.SetLineColor(fresh.GetLineColor());
				others.SetLineWidth(fresh.GetLineWidth());
				EXPECT_TRUE(others.IsEqual(fresh));
			}
			// The two share their drawing, which a change to one gives a copy of its own.
			EXPECT_EQ(drawings[0], drawings[1]);
			GetObjectRecord(page->fFirst)->fParts->fDrawingSpec.Mutable()->SetLineWidth(4);
			EXPECT_EQ(GetObjectRecord(page->fFirst)->fParts->fDrawingSpec->GetLineWidth(), 4);
			EXPECT_EQ(GetObjectRecord(page->fLast)->fParts->fDrawingSpec->GetLineWidth(), 1);
			DisposeFormHeaderRecord(form);
		}
	}
}

// Every record of page 1 of the compiled form, described with its whole name, through the
// kinds' compile-only readers or through the layout objects; the error when it does not compile.
std::string DescribeCompiledPage(const std::string& inForm, bool inThroughObjects)
{
	Data data(inForm);
	VLayoutDocument document(nullptr, 0);
	document.SetCompilesThroughObjects(inThroughObjects);
	MemHandle record = nullptr;
	if (!document.BuildRuntimeFormRecord(data.fHandle, record))
		return "error " + std::to_string(document.GetLastError());
	std::string text;
	for (MemHandle h = GetFormPage(record, 1)->fFirst; h; h = GetRecordHeader(h)->fNext) {
		text += DescribeCompiledRecord(h) + " [" + GetRecordHeader(h)->fName->ToUTF8() + "]";
		// A matrix's counts.
		if (const VValueBag* bag = GetObjectRecord(h)->fParts->fBag.Get()) {
			sLONG rows = 0, columns = 0;
			text += std::string(" bag ") + (bag->GetLong("rows", rows) ? std::to_string(rows) : "-") + "/" + (bag->GetLong("columns", columns) ? std::to_string(columns) : "-");
		}
		text += "\n";
	}
	DisposeFormHeaderRecord(record);
	return text;
}

// The compile-only readers of shapes, texts, editable objects, pictures and subforms make the records
// the layout objects make: each kind named, unnamed (default names) and with a Mac name, every painter and border the
// reading changes, chunks ending at each point, texts short and long, after each drawing and
// font state, UTF-8 and Mac strings, versions 3 and 6; the other kinds read as before.
TEST_P(StoredFormOrders, CompileOnlyReadersMakeTheRecordsObjectsMake)
{
	FormBytes b(GetParam());
	const std::string rect = b.Word(5) + b.Word(46) + b.Word(25) + b.Word(6);
	const std::vector<std::string> names{ "", "Shaped", "Caf\x8E", "Caf\xC3\xA9" };
	std::vector<std::string> chunks;
	for (const char* code : { "RECT", "RRCT", "OVAL", "LINE" }) {
		for (const std::string& name : names) {
			for (uint32_t painter : { 0u, 3u, 7u }) {
				for (int16_t border : { 0, 1, 2, 3, 7 }) {
					// Nothing after the sizing byte, the level, level and layout bytes, a cut
					// layout part (an error), more bytes after them.
					for (const char* tail : { "", "\x05", "\x05\x03\x02\x01", "\x05\x03", "\x05\x03\x02\x01\x09\x09" })
						chunks.push_back(b.Chunk(code, rect + FormBytes::Short(name) + b.Long(painter) + b.Word(border) + std::string(1, '\x0B') + tail));
				}
			}
			// Cut before the sizing byte, inside the painter, after the name.
			const std::string whole = rect + FormBytes::Short(name) + b.Long(3) + b.Word(2);
			for (size_t cut : { whole.size(), whole.size() - 3, 9 + name.size() })
				chunks.push_back(b.Chunk(code, whole.substr(0, cut)));
		}
		chunks.push_back(b.Object(code, 10, 10, 30, 40));
		chunks.push_back(b.Chunk(code, b.Word(30) + b.Word(40) + b.Word(30) + b.Word(10) + FormBytes::Short("Flat") + b.Long(0) + b.Word(0) + std::string(1, '\0')));
	}
	// Matrices: their counts after the sizing byte (missing or cut: an error), then as shapes.
	for (const std::string& name : names) {
		for (int16_t border : { 0, 2, 7 }) {
			const std::string front = rect + FormBytes::Short(name) + b.Long(3) + b.Word(border) + std::string(1, '\x0B');
			const std::string counts = b.Word(3) + b.Word(4);
			for (const std::string& tail : { std::string(), counts.substr(0, 3), counts, counts + "\x05", counts + "\x05\x03", counts + "\x05\x03\x02\x01", counts + "\x05\x03\x02\x01\x09" })
				chunks.push_back(b.Chunk("GRID", front + tail));
		}
	}
	for (const char* code : { "TEXT", "GRPB" }) {
		for (const std::string& name : names) {
			for (const std::string& label : { std::string(), std::string("Hello"), std::string(70, 'w') }) {
				for (int16_t border : { 0, 2 }) {
					std::string units;
					for (char c : label)
						units += b.Word(int16_t(c));
					const std::string front = rect + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9) + b.Long(uint32_t(units.size())) + units + FormBytes::Short(name);
					const std::string whole = front + std::string(1, '\x02') + b.Long(1) + b.Long(2) + b.Long(5) + b.Word(border) + std::string("\x01\x01\x01\x01", 4) + b.Word(90);
					for (size_t cut : { whole.size(), whole.size() - 2, front.size() })
						chunks.push_back(b.Chunk(code, whole.substr(0, cut)));
					chunks.push_back(b.Chunk(code, whole + std::string(3, '\x07')));
				}
			}
		}
		chunks.push_back(b.Object(code, 10, 10, 30, 40));
	}
	// Fields and variables whole (their help tip onwards kept), then cut at every byte of their
	// own part; formats coded, Mac and UTF-8; a variable stored without its scope prefix.
	for (const std::string& name : names) {
		for (const std::string& format : { std::string(), std::string("###,##0.00"), std::string("\x00\x02\x00\x01", 4), std::string("Caf\x8E") }) {
			std::string common = rect + std::string("\x02\x03", 2) + b.Word(7) + b.Word(8) + b.Word(9) + FormBytes::Short(format);
			if (common.size() & 1)
				common.push_back('\0');
			const std::string events = b.Long(0x1234) + std::string("\x1F\x0A\x01", 3) + b.Long(2) + std::string(1, '\x01') + b.Long(uint32_t(-2)) + std::string("\x01\x04", 2);
			const std::string mask = b.Long(8) + b.Long(0x5678) + b.Long(0x9A);
			const std::string field = b.Word(3) + b.Word(4) + std::string("\x01\x05", 2) + b.Long(7) + b.Word(2) + FormBytes::Short(name) + events + mask + std::string("\x01\x02\x03\x04\x05\x06", 6) + b.Long(11) + std::string("\x01\x01\x01\x00\x01", 5) + std::string("\x09\x08", 2);
			const std::string variable = std::string("\x08\x03vAb\0\0\0\0", 9) + b.Long(3) + b.Long(5) + std::string(name.size() % 2 ? "\x01\x00\x02\x00" : "\x00\x00\x02\x00", 4) + b.Long(0) + b.Word(0) + b.Long(7) + b.Word(3) + FormBytes::Short(name) + events + std::string("\x01", 1) + mask + std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string("\x04\x01", 2) + b.Long(12) + std::string("\x01\x01\x01\x00\x01", 5) + std::string("\x09\x08", 2);
			for (const auto& [code, body] : { std::pair<const char*, const std::string&>{ "FILD", field }, { "VAR ", variable } }) {
				const bool everyByte = format.size() == 10;
				for (size_t cut = 0; cut <= body.size(); cut += everyByte ? 1 : 7)
					chunks.push_back(b.Chunk(code, common + body.substr(0, cut)));
				chunks.push_back(b.Chunk(code, common + body));
			}
		}
	}
	// A "SATT" entry control before a variable goes to its object.
	chunks.push_back(b.Chunk("SATT", std::string(48, '\0')) + b.Editable("VAR ", 10, 10, 30, 40, 2, "##"));
	for (const char* code : { "FILD", "VAR ", "GDTL", "QUIL", "TABU" }) {
		chunks.push_back(b.Editable(code, 10, 10, 30, 40, 0, ""));
		// Areas with a method and a format, one cut inside its format, one after an entry control.
		const std::string area = b.Editable(code, 5, 46, 25, 6, 12, "Caf\x8E");
		chunks.push_back(area);
		chunks.push_back(b.Chunk(code, area.substr(8, 8 + 18)));
		chunks.push_back(b.Chunk("SATT", std::string(48, '\0')) + area);
	}
	// Pictures and library pictures whole, with more bytes after them, and cut at every byte
	// (the picture's byte count past the chunk an error); every painter and border.
	for (const std::string& name : names) {
		for (const std::string& picture : { std::string(), std::string("GIF"), std::string("\x89PNG\x0D\x0A", 6) }) {
			for (const auto& [painter, border] : { std::pair<uint32_t, int16_t>{ 0u, 0 }, { 3u, 2 }, { 7u, 7 } }) {
				const std::string tail = FormBytes::Short(name) + std::string("\x01\x04\x02", 3) + b.Long(painter) + b.Word(border) + std::string("\x03\x01\x02\x01\x05", 5);
				const std::string image = rect + b.Long(uint32_t(picture.size())) + picture + tail;
				const std::string library = rect + b.Word(int16_t(picture.size())) + FormBytes::Short(picture.empty() ? "" : "Star") + tail;
				for (const auto& [code, whole] : { std::pair<const char*, const std::string&>{ "PICT", image }, { "SPIC", library } }) {
					for (size_t cut = 8; cut <= whole.size(); cut += painter == 3 ? 1 : 5)
						chunks.push_back(b.Chunk(code, whole.substr(0, cut)));
					chunks.push_back(b.Chunk(code, whole));
					chunks.push_back(b.Chunk(code, whole + std::string(3, '\x07')));
				}
			}
		}
		chunks.push_back(b.Chunk("PICT", rect + b.Long(40) + FormBytes::Short(name) + std::string(14, '\x01')));
	}
	// Subforms whole, with more bytes after them, and cut at every byte: list and page ones,
	// older flags words (taken when the chunk ends after the layout bytes), every kind of
	// action code, the vertical bar byte 0 and 1, data sources null, empty and set, event masks
	// of 0 to 12 bytes, Mac form names.
	for (const std::string& name : names) {
		for (const auto& [flags, actions] : { std::pair<int16_t, std::string>{ 0x0080, std::string("\x0C\x0E\x02", 3) }, { 0x1900, std::string("\x1E\x05\x01", 3) }, { 0x1400, std::string("\x07\x00\x00", 3) }, { 0, std::string(3, '\0') } }) {
			for (const std::string& source : { b.Long(uint32_t(-1)), b.Long(0), b.Long(3) + b.Word('a') + b.Word(0x263A) + b.Word('z') + b.Word(0) }) {
				for (uint32_t mask : { 0u, 4u, 8u, 12u }) {
					std::string events = b.Long(mask);
					for (uint32_t i = 0; i < mask / 4; ++i)
						events += b.Long(0x101u << i);
					const std::string front = rect + FormBytes::Short(name) + b.Long(mask == 4 ? 3 : 0) + b.Word(int16_t(mask / 4)) + b.Word(flags) + b.Word(5) + FormBytes::Short(mask == 8 ? "Caf\x8E" : "Detail") + FormBytes::Short(mask == 12 ? "" : "List");
					const std::string whole = front + std::string("\x05\x01\x02\x03", 4) + actions + std::string("\x01\x00", 2) + std::string(1, char(mask == 0 ? 0 : 1)) + b.Long(mask) + source + events + std::string(1, '\x03');
					const bool everyByte = mask == 8 && source.size() > 4;
					for (size_t cut = 0; cut <= whole.size(); cut += everyByte ? 1 : 9)
						chunks.push_back(b.Chunk("MULT", whole.substr(0, cut)));
					chunks.push_back(b.Chunk("MULT", whole));
					chunks.push_back(b.Chunk("MULT", front + std::string("\x05\x01\x02\x03", 4)));
					chunks.push_back(b.Chunk("MULT", whole + std::string(3, '\x07')));
				}
			}
		}
	}
	// Drawing states: none, solid with colour numbers, a hairline, a mixed fill pattern; a font.
	auto draw = [&](uint8_t inFill, uint8_t inLine, int16_t inWidth, int16_t inForeground, int16_t inBackground, const std::string& inFlags) {
		return b.Chunk("DRAW", std::string(8, char(inFill)) + std::string(8, char(inLine)) + b.Word(inWidth) + b.Word(0) + b.Word(inForeground) + b.Word(inBackground) + inFlags);
	};
	const std::vector<std::string> states{ "", draw(0xFF, 0xFF, 2, 3, 5, std::string("\x01\x01\x00", 3)), draw(0x00, 0xFF, 0, 1, 2, std::string("\x00\x01\x01", 3)), draw(0xAA, 0x55, 4, 6, 7, std::string("\x01\x00\x00", 3)) };
	const std::string font = b.Chunk("FONT", b.Word(3) + b.Word(14) + b.Word(1) + b.Word(1) + b.Word(-1) + b.Word(0));
	int compared = 0, errors = 0;
	const size_t combinations = 2 * 2 * states.size();
	size_t combination = 0;
	for (int16_t version : { 3, 6 }) {
		for (uint16_t flags : { 15, 0 }) {
			for (size_t state = 0; state < states.size(); ++state, ++combination) {
				const std::string prefix = b.Vers(version, flags) + b.Chunk("PAG#", b.Word(1)) + b.Chunk("PAGE", b.Word(0)) + states[state] + (state % 2 ? font : "");
				for (size_t i = 0; i < chunks.size(); ++i) {
					if (!qztest::RunsUnderCombination(i, combination, combinations))
						continue;
					// Each chunk alone, then after the one before it (default names counted on).
					for (const std::string& objects : { chunks[i], chunks[i == 0 ? 0 : i - 1] + chunks[i] }) {
						const std::string form = b.Group("LAYO", { prefix, objects, b.Chunk("PAGE", b.Word(1)) });
						const std::string direct = DescribeCompiledPage(form, false);
						ASSERT_EQ(direct, DescribeCompiledPage(form, true)) << "version " << version << " flags " << flags << " state " << state << " chunk " << i;
						++compared;
						errors += direct.rfind("error", 0) == 0;
					}
				}
			}
		}
	}
	// Both roads were compared on records and on the errors of the chunks cut short.
	EXPECT_GT(errors, 0);
	EXPECT_GT(compared - errors, compared / 3);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StoredFormOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(StoredFormFlags, ShortFlagAndOlderVersion)
{
	FormBytes bytes(false);
	// A "FLAG" that ends after its strings compiles with margins of 5.
	Data strings(bytes.Basic(bytes.Flag("Short", true)));
	VLayoutDocument document(nullptr, 0);
	MemHandle record = nullptr;
	ASSERT_TRUE(document.BuildRuntimeFormRecord(strings.fHandle, record));
	const FormHeaderRecord& form = *GetFormHeader(record);
	EXPECT_EQ(form.fHeader.fName->ToUTF8(), "Short");
	// The sizes were read before the strings; the reset applies to what the chunk lacks.
	EXPECT_EQ(form.fMaxWidth, 2000);
	EXPECT_EQ(form.fGeometryStamp, 0u);
	DisposeFormHeaderRecord(record);

	// A "Vers" holding only version 5: Pascal strings, and flag bit 0.
	Data older(bytes.Basic(bytes.Flag("Caf\x8E", false), bytes.Chunk("Vers", bytes.Word(5))));
	VLayoutDocument reader(nullptr, 0);
	ASSERT_TRUE(reader.ReadFormData(older.fHandle, -1));
	EXPECT_EQ(reader.GetProperties().fStringFlags, 1);
	EXPECT_EQ(reader.GetProperties().fWindowTitle.ToUTF8(), "Caf\xC3\xA9");
}

TEST(StoredFormFlags, ResetSizesOfACompilation)
{
	FormProperties props;
	props.ResetFlags(true);
	EXPECT_EQ(props.fMinWidth, -5);
	EXPECT_EQ(props.fMaxWidth, 32767);
	EXPECT_EQ(props.fMinHeight, -5);
	EXPECT_EQ(props.fMaxHeight, 32767);
	EXPECT_EQ(props.fWidth, -5);
	EXPECT_EQ(props.fHeight, -5);
	props.ResetFlags(false);
	EXPECT_EQ(props.fWidth, 0);
}

TEST(StoredFormWriting, RoundTripInTheProgramsOrder)
{
	FormBytes bytes(false);
	Data data(bytes.Basic(bytes.Flag("Stored", false)));
	VLayoutDocument first(nullptr, 0);
	ASSERT_TRUE(first.ReadFormData(data.fHandle, -1));
	Data written("");
	ASSERT_TRUE(first.WriteLayoutIFF(written.fHandle, true)) << first.GetLastError();
	ASSERT_EQ(written.Bytes().substr(0, 4), "MROF");
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1)) << second.GetLastError();
	EXPECT_EQ(PageNames(second, 1), (std::vector<std::string>{ "Text1", "Group1", "Variable1" }));
	EXPECT_EQ(second.GetPageList()->GetPage(1)[1]->GetMembers().size(), 2u);
	EXPECT_EQ(second.GetProperties().fWindowTitle.ToUTF8(), "Stored");
	Data again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());
}

TEST(StoredFormWriting, ForeignStandInsAreNotWritten)
{
	FormBytes bytes(true);
	// The kinds of the basic form all know their layout; a styled-document area keeps its
	// own bytes as read.
	Data known(bytes.Basic(bytes.Flag("Stored", false)));
	VLayoutDocument readable(nullptr, 0);
	ASSERT_TRUE(readable.ReadFormData(known.fHandle, -1));
	Data copy("");
	EXPECT_TRUE(readable.WriteLayoutIFF(copy.fHandle, true)) << readable.GetLastError();
	Data data(bytes.Group("LAYO", { bytes.Vers(6, 15), bytes.Chunk("PAG#", bytes.Word(1)), bytes.Chunk("PAGE", bytes.Word(0)),
									 bytes.Editable("QUIL", 0, 0, 50, 50, 0, ""), bytes.Chunk("PAGE", bytes.Word(1)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	Data target("keep");
	EXPECT_FALSE(document.WriteLayoutIFF(target.fHandle, true));
	EXPECT_EQ(target.Bytes(), "keep");
}

TEST(StoredFormHostileData, RefusedWithBadData)
{
	FormBytes b(false);
	std::string head = b.Vers(6, 15) + b.Flag("T", false);
	auto form = [&](const std::vector<std::string>& inChunks) {
		std::vector<std::string> chunks{ b.Vers(6, 15), b.Flag("T", false) };
		chunks.insert(chunks.end(), inChunks.begin(), inChunks.end());
		return b.Group("LAYO", chunks);
	};
	std::string nested = b.Object("RECT", 0, 0, 5, 5);
	for (int i = 0; i < 100; ++i)
		nested = b.Object("GRUP", 0, 0, 10, 10) + b.Group("OBJG", { nested });
	std::string basic = b.Basic(b.Flag("T", false));
	const struct {
		const char* fName;
		std::string fData;
	} kCases[] = {
		{ "page before its count", form({ b.Chunk("PAGE", b.Word(0)), b.Chunk("PAG#", b.Word(1)) }) },
		{ "page past the last", form({ b.Chunk("PAG#", b.Word(0)), b.Chunk("PAGE", b.Word(0)), b.Chunk("PAGE", b.Word(1)) }) },
		{ "flag count not 8", b.Basic(b.Flag("T", false, 12)) },
		{ "long inherited name", b.Basic(b.Flag("T", false, 8, std::string(40, 'I'))) },
		{ "column after no list box", form({ b.Chunk("PAG#", b.Word(1)), b.Object("RECT", 0, 0, 9, 9), b.Chunk("GCOL", std::string(8, '\0')) }) },
		{ "chunk past the end", basic.substr(0, basic.size() - 10) + b.ID("RECT") + b.Long(4000) + std::string(2, '\0') },
		{ "groups past 64 levels", form({ b.Chunk("PAG#", b.Word(1)), nested, b.Chunk("PAGE", b.Word(0)) }) },
		{ "members after no group", form({ b.Chunk("PAG#", b.Word(1)), b.Object("RECT", 0, 0, 9, 9), b.Group("OBJG", { b.Object("OVAL", 0, 0, 9, 9) }) }) },
	};
	for (const auto& test : kCases) {
		Data data(test.fData);
		VLayoutDocument document(nullptr, 0);
		EXPECT_FALSE(document.ReadFormData(data.fHandle, -1)) << test.fName;
		EXPECT_EQ(document.GetLastError(), kIFFBadIFF) << test.fName;
		EXPECT_EQ(document.GetPageList(), nullptr) << test.fName;
		MemHandle record = nullptr;
		EXPECT_FALSE(document.BuildRuntimeFormRecord(data.fHandle, record)) << test.fName;
		EXPECT_EQ(record, nullptr) << test.fName;
	}
}

TEST(StoredFormReading, EmptyGroupIsDroppedAndOlderRecordsGiveOneEmptyPage)
{
	FormBytes b(false);
	Data data(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("PAG#", b.Word(1)), b.Chunk("PAGE", b.Word(0)), b.Object("RECT", 0, 0, 9, 9), b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", {}), b.Chunk("PAGE", b.Word(1)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	EXPECT_EQ(PageNames(document, 1), (std::vector<std::string>{ "Rectangle1" }));

	// The older record format: a field record cut short leaves its page without objects.
	Data older(std::string("\x0D\x00\x01\x00\x02\x00", 6) + std::string(20, '\0'));
	VLayoutDocument legacy(nullptr, 0);
	ASSERT_TRUE(legacy.ReadFormData(older.fHandle, -1));
	EXPECT_EQ(legacy.CountPages(), 1);
	EXPECT_TRUE(legacy.GetPageList()->GetPage(1).empty());
}

// A compilation drops a group whose "OBJG" has no member as the reading does: first on its
// page, after another object, nested in a group; a group with members keeps its record.
TEST(StoredFormReading, CompilationDropsAnEmptyGroupsRecord)
{
	FormBytes b(false);
	struct Case {
		const char* fName;
		std::vector<std::string> fPage;
		std::vector<std::string> fRecords;
	} cases[] = {
		{ "after an object", { b.Object("RECT", 0, 0, 9, 9), b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", {}) }, { "Rectangle" } },
		{ "first", { b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", {}), b.Object("OVAL", 0, 0, 9, 9) }, { "Oval" } },
		{ "alone", { b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", {}) }, {} },
		{ "nested", { b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", { b.Object("RECT", 0, 0, 9, 9), b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", {}) }) }, { "Group", "Rectangle" } },
		{ "kept", { b.Object("GRUP", 0, 0, 9, 9), b.Group("OBJG", { b.Object("LINE", 0, 0, 9, 9) }), b.Object("OVAL", 0, 0, 9, 9) }, { "Group", "Line", "Oval" } },
	};
	for (const Case& c : cases) {
		std::vector<std::string> chunks{ b.Vers(6, 15), b.Chunk("PAG#", b.Word(1)), b.Chunk("PAGE", b.Word(0)) };
		chunks.insert(chunks.end(), c.fPage.begin(), c.fPage.end());
		chunks.push_back(b.Chunk("PAGE", b.Word(1)));
		Data data(b.Group("LAYO", chunks));
		for (bool throughObjects : { false, true }) {
			VLayoutDocument document(nullptr, 0);
			document.SetCompilesThroughObjects(throughObjects);
			MemHandle record = nullptr;
			ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, record)) << c.fName;
			std::vector<std::string> names;
			const PageEntry& page = *GetFormPage(record, 1);
			MemHandle last = nullptr;
			for (MemHandle h = page.fFirst; h; h = GetRecordHeader(h)->fNext) {
				const std::string name = GetRecordHeader(h)->fName->ToUTF8();
				names.push_back(name.substr(0, name.find_first_of("0123456789")));
				last = h;
			}
			EXPECT_EQ(names, c.fRecords) << c.fName << " " << throughObjects;
			EXPECT_EQ(page.fLast, last) << c.fName;
			DisposeFormHeaderRecord(record);
		}
	}
}

TEST(LayoutDocumentNames, UniqueNames)
{
	FormBytes b(false);
	Data data(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("PAG#", b.Word(1)), b.Chunk("PAGE", b.Word(0)), b.Object("RECT", 0, 0, 9, 9), b.Chunk("PAGE", b.Word(1)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	document.GetPageList()->GetPage(1)[0]->SetName(VString("Button"));
	const struct {
		const char* fWanted;
		const char* fGiven;
	} kCases[] = {
		{ "Button", "Button1" },
		{ "Button7", "Button7" },
		{ "Rectangle1", "Rectangle1" },
		{ "Tab\tName", "TabName" },
	};
	for (const auto& test : kCases)
		EXPECT_EQ(document.MakeObjectNameUnique(VString(test.fWanted), nullptr, nullptr).ToUTF8(), test.fGiven) << test.fWanted;
	document.GetPageList()->GetPage(1)[0]->SetName(VString("Button7"));
	EXPECT_EQ(document.MakeObjectNameUnique(VString("Button7"), nullptr, nullptr).ToUTF8(), "Button1");
	// The object itself does not clash with its own name.
	EXPECT_EQ(document.MakeObjectNameUnique(VString("Button7"), document.GetPageList()->GetPage(1)[0].get(), nullptr).ToUTF8(), "Button7");
	std::vector<VString> reserved{ VString("Button1") };
	EXPECT_EQ(document.MakeObjectNameUnique(VString("Button7"), nullptr, &reserved).ToUTF8(), "Button2");

	EXPECT_EQ(AppendNumberToName(VString(std::string(255, 'a').c_str()), 1).ToUTF8(), std::string(254, 'a') + "1");
	EXPECT_EQ(AppendNumberToName(VString(std::string(254, 'a').c_str()), 1).ToUTF8(), std::string(254, 'a') + "1");
}

} // namespace

namespace {

// A document of the given pages (page 0 first), each a list of rectangles.
std::unique_ptr<VLayoutDocument> DocumentOf(const std::vector<std::vector<MacRect>>& inPages)
{
	auto document = std::make_unique<VLayoutDocument>(nullptr, 0);
	auto pages = std::make_unique<VLayoutPageList>(int32_t(inPages.size()));
	for (size_t page = 0; page < inPages.size(); ++page) {
		for (const MacRect& rect : inPages[page]) {
			pages->GetPage(int32_t(page)).push_back(NewLayoutObjectForChunk(MakeIFFID("RECT")));
			pages->GetPage(int32_t(page)).back()->SetRect(rect);
		}
		LinkLayoutChain(pages->GetPage(int32_t(page)));
	}
	document->SetPageList(std::move(pages));
	return document;
}

TEST(LayoutDocumentPictures, SizesOfPagesAndSelections)
{
	// Objects from x 100 to 5,100 on an automatic-size form: the width is held to 4,000
	// past the left bound.
	auto wide = DocumentOf({ {}, { MacRect{ 10, 100, 50, 300 }, MacRect{ 20, 4000, 60, 5100 } } });
	VRefPtr<VImage> picture = wide->RenderPicture(false, 1, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetWidth(), 4100);
	EXPECT_EQ(picture->GetHeight(), 60);

	// A selection with margin -5: its bounds grow by 5 on each side, and move to 0,0.
	auto selection = DocumentOf({ {}, { MacRect{ 10, 10, 30, 40 }, MacRect{ 50, 60, 70, 80 }, MacRect{ 200, 200, 300, 300 } } });
	selection->GetPageList()->GetPage(1)[0]->SetSelected(true);
	selection->GetPageList()->GetPage(1)[1]->SetSelected(true);
	picture = selection->RenderPicture(true, 1, true, false, nullptr, -5);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetWidth(), 80);
	EXPECT_EQ(picture->GetHeight(), 70);
	// The first object's frame starts at 5,5.
	EXPECT_EQ(picture->GetPixel(5, 5).fAlpha, 255);
	EXPECT_EQ(picture->GetPixel(4, 4).fAlpha, 0);

	// A fixed size: 300 by the absolute height.
	auto fixed = DocumentOf({ {}, { MacRect{ 10, 10, 30, 40 } } });
	fixed->GetProperties().fWidth = 300;
	fixed->GetProperties().fHeight = -20;
	picture = fixed->RenderPicture(false, 1, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetWidth(), 300);
	EXPECT_EQ(picture->GetHeight(), 20);

	// An empty automatic-size form measures 640 by 480.
	auto empty = DocumentOf({ {}, {} });
	EXPECT_EQ(empty->ComputeFormBounds(1, true, false), (MacRect{ 0, 0, 480, 640 }));

	// A form with only page 0 draws nothing.
	auto only0 = DocumentOf({ { MacRect{ 10, 10, 30, 40 } } });
	picture = only0->RenderPicture(false, 0, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	for (int32_t y = 0; y < picture->GetHeight(); y += 7)
		for (int32_t x = 0; x < picture->GetWidth(); x += 7)
			ASSERT_EQ(picture->GetPixel(x, y).fAlpha, 0);
}

} // namespace

namespace {

TEST(LayoutPageList, PagesAddedInsertedAndRemoved)
{
	VLayoutPageList pages(2);
	EXPECT_EQ(pages.GetPageCount(), 1);
	pages.GetPage(1).push_back(NewLayoutObjectForChunk(MakeIFFID("RECT")));
	pages.InsertPage(1);
	EXPECT_EQ(pages.GetPageCount(), 2);
	EXPECT_TRUE(pages.GetPage(1).empty());
	EXPECT_EQ(pages.GetPage(2).size(), 1u);
	pages.RemovePage(1);
	EXPECT_EQ(pages.GetPage(1).size(), 1u);
	pages.AppendPage();
	pages.SetPageCount(5);
	EXPECT_EQ(pages.GetPageCount(), 5);
	pages.SetPageCount(0);
	EXPECT_EQ(pages.CountPages(), 1);
}

} // namespace

namespace {

TEST(LayoutDocumentInheritance, ChainsStopAtFormsAlreadyInThem)
{
	FormBytes b(false);
	auto form = [&](const char* inInherited, int16_t inLeft) {
		// An automatic size (width 0) so that the bounds come from the objects.
		std::string flag = b.Flag("T", false, 8, inInherited);
		std::string sizes = b.Word(10) + b.Word(2000) + b.Word(20) + b.Word(1500) + b.Word(400) + b.Word(300);
		flag.replace(flag.find(sizes), sizes.size(), b.Word(0) + b.Word(32767) + b.Word(0) + b.Word(32767) + b.Word(0) + b.Word(0));
		return b.Group("LAYO", { b.Vers(6, 15), flag, b.Chunk("PAG#", b.Word(1)), b.Chunk("PAGE", b.Word(0)), b.Object("RECT", 10, inLeft, 20, int16_t(inLeft + 10)), b.Chunk("PAGE", b.Word(1)) });
	};
	Data a(form("B", 10)), bForm(form("A", 500)), self(form("S", 10));
	auto source = [&](int32_t inNumber) -> MemHandle { return inNumber == 1 ? a.fHandle : inNumber == 2 ? bForm.fHandle : inNumber == 3 ? self.fHandle : nullptr; };
	auto locate = [](int16_t, const VString& inName) { return inName == VString("A") ? 1 : inName == VString("B") ? 2 : inName == VString("S") ? 3 : 0; };

	VLayoutDocument document(nullptr, 1);
	document.SetFormDataSource(source);
	document.SetInheritedFormLocator(locate);
	ASSERT_TRUE(document.ReadForm(-1)) << document.GetLastError();
	// A inherits B, which inherits A again: B's objects join once, and the walk ends.
	EXPECT_EQ(document.ComputeFormBounds(1, true, false), (MacRect{ 10, 10, 20, 510 }));
	EXPECT_EQ(document.ComputeFormBounds(1, false, false), (MacRect{ 10, 10, 20, 20 }));
	VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetPixel(505, 15).fAlpha, 255); // B's object drawn
	ASSERT_NE(document.LoadInheritedForm(), nullptr);
	std::vector<int32_t> chain{ 2 };
	EXPECT_EQ(document.LoadInheritedForm(&chain), nullptr);

	// A form inheriting itself gets no inherited document.
	VLayoutDocument itself(nullptr, 3);
	itself.SetFormDataSource(source);
	itself.SetInheritedFormLocator(locate);
	ASSERT_TRUE(itself.ReadForm(-1));
	EXPECT_EQ(itself.LoadInheritedForm(), nullptr);
}

} // namespace

namespace {

TEST(EditableObjects, FormatsEntryControlAndProperties)
{
	FormBytes b(false);
	// A "SATT" chunk before a field belongs to it; the format is written back in the stored
	// form's encoding (here Pascal strings: string flags without 8).
	Data data(b.Group("LAYO", { b.Vers(6, 7), b.Chunk("PAG#", b.Word(1)), b.Chunk("PAGE", b.Word(0)), b.Chunk("SATT", std::string(36, '\x05')),
								b.Editable("FILD", 0, 0, 20, 100, 3, "Caf\x8E"), b.Chunk("PAGE", b.Word(1)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	auto* field = dynamic_cast<EditableObject*>(document.GetPageList()->GetPage(1)[0].get());
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->GetDisplayFormatText().ToUTF8(), "Caf\xC3\xA9");
	EXPECT_TRUE(field->HasEntryControlChunk());
	VLayoutPropertyValue value;
	field->GetProperty(170, value);
	EXPECT_EQ(value.fString.ToUTF8(), "Caf\xC3\xA9");
	field->GetProperty(260, value);
	EXPECT_EQ(value.fLong, 0); // flag B 1, read inverted

	Data written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
	EXPECT_NE(written.Bytes().find(std::string("TTAS", 4)), std::string::npos);
	EXPECT_NE(written.Bytes().find(std::string("Caf\x8E", 4)), std::string::npos);
	EXPECT_LT(written.Bytes().find(std::string("TTAS", 4)), written.Bytes().find(std::string("DLIF", 4)));

	bool relayout = false, refresh = false;
	VLayoutPropertyValue format;
	format.fKind = VLayoutPropertyValue::kString;
	format.fString = VString("0.00");
	EXPECT_TRUE(field->SetProperty(170, format, relayout, refresh));
	Data again("");
	ASSERT_TRUE(document.WriteLayoutIFF(again.fHandle, true));
	VLayoutDocument reread(nullptr, 0);
	ASSERT_TRUE(reread.ReadFormData(again.fHandle, -1));
	auto* copy = dynamic_cast<EditableObject*>(reread.GetPageList()->GetPage(1)[0].get());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetDisplayFormatText().ToUTF8(), "0.00");
	EXPECT_EQ(copy->GetMethodNumber(), 3);

	// A field chunk too short for the common part is refused.
	Data shortField(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("PAG#", b.Word(1)), b.Object("FILD", 0, 0, 9, 9), b.Chunk("PAGE", b.Word(0)) }));
	VLayoutDocument refused(nullptr, 0);
	EXPECT_FALSE(refused.ReadFormData(shortField.fHandle, -1));
	EXPECT_EQ(refused.GetLastError(), kIFFChunkTooShort);
}

} // namespace

namespace {

TEST(LayoutDocumentInfoBlock, OlderBlockConvertedInMemoryOnAListNotStored)
{
	std::vector<uBYTE> block(kFormListHeaderSize + kFormRecordSize, 0);
	SetFormRecordLong(block.data(), 0, 1); // one form
	uBYTE* record = block.data() + kFormListHeaderSize;
	record[0] = 1;
	record[1] = 'F';
	SetFormRecordLong(record, kFormRecordIDOffset, 5);
	SetFormRecordLong(record, kFormRecordBreakLevelsOffset, 30);
	VFormList_resource list(nullptr, nullptr, nullptr, block, 0);

	FormBytes b(false);
	Data data(b.Basic(b.Flag("T", false)));
	VLayoutDocument document(nullptr, 5);
	document.SetFormList(&list);
	document.SetFormDataSource([&](int32_t) { return data.fHandle; });
	ASSERT_TRUE(document.ReadForm(-1));
	ASSERT_NE(document.GetInfoBlock(), nullptr);
	EXPECT_EQ(GetFormRecordLong(document.GetInfoBlock(), kFormRecordBreakLevelsOffset), 1);
	EXPECT_EQ(GetFormRecordLong(document.GetInfoBlock(), 60), 100);
	EXPECT_EQ(GetFormRecordLong(document.GetInfoBlock(), kFormRecordMarkersOffset), 0x000F00F0);
	// The list, which cannot be stored, keeps its block as it was.
	EXPECT_EQ(GetFormRecordLong(list.GetRecordAt(1), kFormRecordBreakLevelsOffset), 30);
}

} // namespace

namespace {

TEST(StoredFormMarker, AMarkedFormIsNotChangeable)
{
	FormBytes b(true);
	uint16_t flags = 15;
	std::string vers = b.Chunk("Vers", b.Word(6) + b.Long(9) + std::string(reinterpret_cast<const char*>(&flags), 2));
	Data data(b.Basic(b.Flag("T", false), vers));
	EXPECT_EQ(ReadLayoutVersion(data.fHandle), 9);
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	EXPECT_FALSE(document.IsChangeable());
	document.SetRestricted(true);
	EXPECT_TRUE(document.IsChangeable());
}

} // namespace

namespace {

TEST(StoredFormProperties, LayersAndExtendedPropertiesRoundTrip)
{
	FormBytes b(true);
	std::string layers = b.Word(10) + std::string(1, char(12)); // a current layer above 9
	for (int i = 0; i < 10; ++i)
		layers += std::string("\x00\x01", 2) + FormBytes::Short("L" + std::to_string(i));
	std::string bag = "BAG-BYTES";
	Data data(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("Layr", layers), b.Chunk("Rfor", b.Long(2) + b.Long(uint32_t(bag.size())) + bag), b.Chunk("PAG#", b.Word(0)), b.Chunk("PAGE", b.Word(0)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const FormProperties& props = document.GetProperties();
	EXPECT_EQ(props.fCurrentLayer, 0);
	EXPECT_EQ(props.fLayers[3].fName.ToUTF8(), "L3");
	EXPECT_EQ(props.fLayers[3].fSelectableFlag, 0);
	EXPECT_EQ(props.fLayers[3].fSelectAllFlag, 1);
	EXPECT_EQ(std::string(props.fExtended.begin(), props.fExtended.end()), bag);
	// No object keeps foreign bytes: the form is written in the program's order.
	Data written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
	VLayoutDocument again(nullptr, 0);
	ASSERT_TRUE(again.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(again.GetProperties().fLayers[9].fName.ToUTF8(), "L9");
	EXPECT_EQ(again.GetProperties().fExtended, props.fExtended);
	// An "Rfor" whose length passes its chunk is refused.
	Data bad(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("Rfor", b.Long(2) + b.Long(400) + bag), b.Chunk("PAG#", b.Word(0)) }));
	VLayoutDocument refused(nullptr, 0);
	EXPECT_FALSE(refused.ReadFormData(bad.fHandle, -1));
}

TEST(StoredFormProperties, OnlyExtendedPropertiesRead)
{
	for (bool big : { true, false }) {
		FormBytes b(big);
		std::string bag = "BAG-BYTES";
		Data data(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("Rfor", b.Long(2) + b.Long(uint32_t(bag.size())) + bag), b.Flag("Title", false), b.Chunk("PAG#", b.Word(0)), b.Chunk("PAGE", b.Word(0)) }));
		FormProperties properties;
		MemHandle extended = nullptr;
		ASSERT_TRUE(ReadLayoutProperties(data.fHandle, properties, &extended));
		ASSERT_NE(extended, nullptr);
		EXPECT_EQ(std::string(*extended, size_t(GetMemHandleSize(extended))), bag);
		DisposeMemHandle(extended);
		// Nothing but "Rfor" is taken.
		EXPECT_TRUE(properties.fWindowTitle.IsEmpty());
		EXPECT_EQ(properties.fMaxWidth, 32767);
	}
	FormBytes b(false);
	Data without(b.Group("LAYO", { b.Vers(6, 15), b.Chunk("PAG#", b.Word(0)) }));
	FormProperties properties;
	MemHandle extended = nullptr;
	EXPECT_FALSE(ReadLayoutProperties(without.fHandle, properties, &extended));
	EXPECT_EQ(extended, nullptr);
	EXPECT_FALSE(ReadLayoutProperties(nullptr, properties, nullptr));
	EXPECT_FALSE(ReadFormResourceProperties(nullptr, 5, properties, &extended));
}

} // namespace

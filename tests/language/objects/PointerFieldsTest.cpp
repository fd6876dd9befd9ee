// Pointers to tables and fields of a structure with nested subtables: texts, paths, and the
// stored forms (binary JSON and value streams) that must never name another field.

#include "PointerFixtures.h"

#include "database/access/StructureAccess.h"
#include "language/datasources/VDataSource_field.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueStream.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VPtrStream.h"

#include <cstring>

using namespace ulmo;

namespace {

std::string Text(const VQzPointer* inPointer)
{
	VString text;
	GetPointerText(inPointer, nullptr, text);
	return text.ToUTF8();
}

PointerRef Field(int16_t inTable, int16_t inField, std::initializer_list<int16_t> inPath = {})
{
	// The path is copied to a vector to get a contiguous array and its count. Without a path the
	// count is 0, and data() may then be null.
	std::vector<int16_t> path(inPath);
	return Adopt(MakeFieldPointerWithPath(inTable, inField, int16_t(path.size()), path.data()));
}

PointerRef Variable(const char* inName)
{
	return Adopt(VQzPointer::MakeVariable(kPointerProcess, VString(inName)));
}

// The binary JSON form of a pointer held by an object.
std::vector<uint8_t> Store(VQzPointer* inPointer, VError* outError = nullptr)
{
	// The false adopts the reference returned by the maker, so the object is released when this
	// function returns.
	VRefPtr<VJSONObject> object(MakeJSONObjectFromPointer(inPointer), false);
	VJSONBinaryWriter writer;
	VError err = writer.WriteValue(VJSONValue(object.Get()));
	if (outError)
		*outError = err;
	return writer.GetBuffer();
}

VJSONValue Load(const std::vector<uint8_t>& inBytes, VError* outError)
{
	VJSONValue value;
	VJSONBinaryImporter importer(inBytes.data(), inBytes.size());
	*outError = importer.Parse(value);
	return value;
}

TEST_F(PointerStructureTest, TextsOfTablesFieldsAndSubtableFields)
{
	struct Case {
		PointerRef pointer;
		const char* text;
	} cases[] = {
		{ Adopt(VQzPointer::MakeField(0, 0)), "->[]" },
		{ Adopt(MakePointerToTable(Orders())), "->[Orders]" },
		{ Adopt(MakePointerToField(Orders(), 1)), "->[Orders]Code" },
		{ Adopt(MakePointerToField(Orders(), 3)), "->[Orders]Total" },
		{ Adopt(MakePointerToField(Lines(), 3)), "->[Orders]Lines'Note" },
		{ Adopt(MakePointerToField(Lines(), 0)), "->[Orders]Lines'" },
		// A path through a field that isn't a subtable stops after that field.
		{ Field(1, 2, { 2, 1 }), "->[Orders]Lines'Qty" },
		// A path on a field that isn't a subtable is not walked.
		{ Field(1, 1, { 1 }), "->[Orders]Code" },
	};
	// In the row with path { 2, 1 }, the walk goes from Orders to its field 2 (Lines), then to
	// field 2 of the subtable (Qty). Qty is a real, so step 1 has nowhere to go and adds nothing
	// to the text.
	for (const Case& c : cases)
		EXPECT_EQ(Text(c.pointer.Get()), c.text);
}

TEST_F(PointerStructureTest, SubtableFieldsKeepTheirPathAndResolveBack)
{
	// The first two members are what the pointer is made from, the rest what it must store. A
	// subtable's field is stored from the parent table: field 3 of Lines becomes table 1, field 2,
	// path { 3 }. A step of 0 stands for the subtable itself.
	struct Case {
		VDBQzTableProxy* proxy;
		int16_t field;
		int16_t table, mainField;
		std::vector<int16_t> path;
	} cases[] = {
		{ Orders(), 1, 1, 1, {} },
		{ Orders(), 0, 1, 0, {} },
		{ Lines(), 1, 1, 2, { 1 } },
		{ Lines(), 3, 1, 2, { 3 } },
		{ Lines(), 0, 1, 2, { 0 } },
	};
	for (const Case& c : cases) {
		PointerRef pointer = Adopt(MakePointerToField(c.proxy, c.field));
		ASSERT_TRUE(pointer);
		EXPECT_EQ(pointer->GetTable(), c.table);
		EXPECT_EQ(pointer->GetField(), c.mainField);
		// Must stop the test on a mismatch, since the loop below reads one stored step for each
		// expected one.
		ASSERT_EQ(pointer->GetPathCount(), int16_t(c.path.size()));
		for (size_t i = 0; i < c.path.size(); ++i)
			EXPECT_EQ(pointer->GetPathStep(int16_t(i)), c.path[i]);
		VDBQzTableProxy* proxy = nullptr;
		int16_t field = -1;
		// The way back has to give the subtable's own proxy and field number, not the parent's:
		// table 1, field 2, path { 3 } resolves to Lines() and 3.
		ASSERT_TRUE(ResolveFieldDesignator(pointer.Get(), &proxy, &field));
		EXPECT_EQ(proxy, c.proxy);
		EXPECT_EQ(field, c.field);
	}
	// Two subtable fields that differ only in their path are different fields.
	EXPECT_FALSE(ArePointersEqual(nullptr, Adopt(MakePointerToField(Lines(), 1)).Get(), Adopt(MakePointerToField(Orders(), 2)).Get()));
}

TEST_F(PointerStructureTest, DesignatorsThatLeadNowhere)
{
	struct Case {
		const char* what;
		PointerRef pointer;
		// The field number reported even though resolving fails. For field 2 with path { 1, 1 } it
		// is 1, so it isn't the main field; for a variable it is 0.
		int16_t field;
	} cases[] = {
		{ "a table the structure doesn't have", Field(9, 1), 1 },
		{ "a step through a field that isn't a subtable", Field(1, 1, { 1 }), 1 },
		{ "a second step through a plain subfield", Field(1, 2, { 1, 1 }), 1 },
		{ "a variable", Variable("v"), 0 },
	};
	for (const Case& c : cases) {
		// Starts at a real table, so the null expected below proves that a failure clears it. A
		// caller that kept the old proxy would go on with the wrong table.
		VDBQzTableProxy* proxy = Orders();
		int16_t field = -1;
		EXPECT_FALSE(ResolveFieldDesignator(c.pointer.Get(), &proxy, &field)) << c.what;
		EXPECT_EQ(proxy, nullptr) << c.what;
		EXPECT_EQ(field, c.field) << c.what;
	}
}

TEST_F(PointerStructureTest, BinaryJSONKeepsTablesAndFieldsOnly)
{
	struct Case {
		const char* what;
		PointerRef pointer;
		bool kept;
	} cases[] = {
		{ "a table", Adopt(MakePointerToTable(Orders())), true },
		{ "a field", Adopt(MakePointerToField(Orders(), 3)), true },
		// Read back from its table and field alone it would be [Orders]Lines.
		{ "a subtable field", Adopt(MakePointerToField(Lines(), 1)), false },
		{ "the subtable itself", Adopt(MakePointerToField(Lines(), 0)), false },
		{ "a variable", Variable("vCount"), false },
	};
	for (const Case& c : cases) {
		VError err = VE_OK;
		std::vector<uint8_t> bytes = Store(c.pointer.Get(), &err);
		// A pointer that can't be kept is no error for the writer. It goes out as null, so the
		// loss shows only when the bytes are read back.
		ASSERT_EQ(err, VE_OK) << c.what;
		VJSONValue back = Load(bytes, &err);
		ASSERT_EQ(err, VE_OK) << c.what;
		if (!c.kept) {
			EXPECT_TRUE(back.IsNull()) << c.what;
			continue;
		}
		// Used without being adopted: the object in back holds the pointer, so back must outlive
		// it.
		VQzPointer* read = GetPointerFromJSONObject(back.GetObject());
		ASSERT_NE(read, nullptr) << c.what;
		// Reading makes a new pointer, so the equality below compares what the two designate and
		// not one object with itself.
		EXPECT_NE(read, c.pointer.Get());
		EXPECT_TRUE(ArePointersEqual(nullptr, read, c.pointer.Get())) << c.what;
	}

	// The pointer writes nothing itself when asked for a form it has none of.
	for (PointerRef unstored : { Adopt(MakePointerToField(Lines(), 1)), Variable("v") }) {
		VRefPtr<VJSONObject> object(MakeJSONObjectFromPointer(unstored.Get()), false);
		VJSONBinaryWriter writer;
		VError err = VE_OK;
		// The refusal has to come before any byte is written. Output left behind by a refused
		// pointer would end up in front of the null that stands in for it.
		EXPECT_EQ(unstored->IJSON_WriteToBuffer(*object, writer, err), JSON_IMPL_ERROR);
		EXPECT_EQ(writer.GetSize(), 0u);
	}
}

TEST_F(PointerStructureTest, HostilePointerPayloadsAreRefused)
{
	// The refusals push their errors here, not on the task's context.
	StErrorContextInstaller errors(false);
	// A real stored pointer serves as the template, so the cases below differ from valid data only
	// in their payload and its length.
	const std::vector<uint8_t> good = Store(Adopt(MakePointerToField(Orders(), 3)).Get());
	// Header (4), version, tag, signature (4), then the payload length at 10 and the payload at 18.
	ASSERT_GE(good.size(), 24u);
	uint32_t signature = 0;
	// Offset 6 isn't aligned for a 32-bit read, hence the copy. The check also guards the fixed
	// offsets used below: if the header's layout changed, the test would stop here instead of
	// splicing bytes at the wrong places.
	std::memcpy(&signature, good.data() + 6, 4);
	ASSERT_EQ(signature, kPointerJSONSignature);
	// Keeps the first 10 bytes, then writes a new 8-byte length, the new payload and whatever
	// followed the old one. The length matches the payload in each case, so the reader is tested
	// on the content and not on a stream that ends early.
	auto withPayload = [&](std::vector<uint8_t> inPayload) {
		std::vector<uint8_t> bytes(good.begin(), good.begin() + 10);
		uint64_t length = inPayload.size();
		bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&length), reinterpret_cast<uint8_t*>(&length) + 8);
		bytes.insert(bytes.end(), inPayload.begin(), inPayload.end());
		// The written payload is 6 bytes from offset 18, so the rest of the template starts at 24.
		// A five-byte payload gives a buffer one byte shorter than the template.
		bytes.insert(bytes.end(), good.begin() + 24, good.end());
		return bytes;
	};
	// Two kinds of refusal are told apart. A wrong length or a nonzero leading byte breaks the
	// form and gives VE_BAD_OBJECT_PAYLOAD; a correct form that names no existing table or field
	// gives VE_JSON_BAD_BINARY_DATA. Numbers are signed 16-bit, low byte first: 0xFE, 0xFF in the
	// field's place reads as -2.
	struct Case {
		const char* what;
		std::vector<uint8_t> payload;
		VError error; // VE_OK: read as a pointer to [Orders]Code
	} cases[] = {
		{ "the form as written", { 0, 0, 1, 0, 1, 0 }, VE_OK },
		{ "five bytes", { 0, 0, 1, 0, 1 }, ulmo::VE_BAD_OBJECT_PAYLOAD },
		{ "no bytes", {}, ulmo::VE_BAD_OBJECT_PAYLOAD },
		{ "a first byte of 1", { 1, 0, 1, 0, 1, 0 }, ulmo::VE_BAD_OBJECT_PAYLOAD },
		{ "a second byte of 1", { 0, 1, 1, 0, 1, 0 }, ulmo::VE_BAD_OBJECT_PAYLOAD },
		{ "more than the form holds", { 0, 0, 1, 0, 2, 0, 1, 0, 1, 0 }, ulmo::VE_BAD_OBJECT_PAYLOAD },
		{ "a table that doesn't exist", { 0, 0, 40, 0, 1, 0 }, VE_JSON_BAD_BINARY_DATA },
		{ "a negative table", { 0, 0, 0xFF, 0xFF, 1, 0 }, VE_JSON_BAD_BINARY_DATA },
		{ "a negative field", { 0, 0, 1, 0, 0xFE, 0xFF }, VE_JSON_BAD_BINARY_DATA },
		{ "a field past the last", { 0, 0, 1, 0, 9, 0 }, VE_JSON_BAD_BINARY_DATA },
	};
	for (const Case& c : cases) {
		VError err = VE_OK;
		VJSONValue value = Load(withPayload(c.payload), &err);
		EXPECT_EQ(err, c.error) << c.what;
		if (c.error != VE_OK) {
			// Undefined, not null: null is what a pointer without a stored form reads back as, and
			// a refused payload must not be mistaken for it.
			EXPECT_TRUE(value.IsUndefined()) << c.what;
			continue;
		}
		VQzPointer* read = GetPointerFromJSONObject(value.GetObject());
		ASSERT_NE(read, nullptr);
		EXPECT_EQ(Text(read), "->[Orders]Code");
	}
	// The reader alone: nothing made from a short buffer or none.
	VError err = VE_OK;
	const uint8_t five[5] = {};
	EXPECT_EQ(ReadPointerFromJSONBuffer(five, 5, err), nullptr);
	EXPECT_EQ(err, ulmo::VE_BAD_OBJECT_PAYLOAD);
	// The length is the right one here, so the missing buffer has to be noticed by itself.
	EXPECT_EQ(ReadPointerFromJSONBuffer(nullptr, 6, err), nullptr);
	EXPECT_EQ(err, ulmo::VE_BAD_OBJECT_PAYLOAD);
}

TEST_F(PointerStructureTest, ValueStreamsKeepFieldsAndRefuseSubtableFields)
{
	struct Case {
		const char* what;
		PointerRef pointer;
		// Value streams differ from binary JSON in two ways: a variable is kept, and a subtable
		// field makes the write fail instead of turning into null.
		bool kept;
	} cases[] = {
		{ "a field", Adopt(MakePointerToField(Orders(), 3)), true },
		{ "a variable", Adopt(VQzPointer::MakeVariable(kPointerLocal, VString("list"), 2)), true },
		{ "a subtable field", Adopt(MakePointerToField(Lines(), 2)), false },
	};
	for (const Case& c : cases) {
		LanguageValue cell{};
		cell.fKind = lkPointer;
		SetCellReference(cell, c.pointer.Get());
		VPtrStream out;
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		VError err = WriteLanguageValueToStream(out, cell, nullptr);
		// Closed before err is looked at, because the refused case leaves this pass of the loop
		// early.
		EXPECT_EQ(out.CloseWriting(), VE_OK);
		if (!c.kept) {
			EXPECT_NE(err, VE_OK) << c.what;
			continue;
		}
		ASSERT_EQ(err, VE_OK) << c.what;
		// The input gets only an address and a size, so out has to stay in scope and unchanged
		// while it is read.
		VConstPtrStream in(out.GetDataPtr(), out.GetSize());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		StLanguageValue back;
		ASSERT_EQ(ReadLanguageValueFromStream(in, *back, nullptr), VE_OK) << c.what;
		ASSERT_EQ(back->fKind, lkPointer) << c.what;
		// The cast relies on the kind asserted just above; a cell of another kind doesn't hold a
		// VQzPointer.
		EXPECT_TRUE(ArePointersEqual(nullptr, static_cast<VQzPointer*>(GetCellReference(*back)), c.pointer.Get())) << c.what;
	}

	// The older pointer record form: a subtable field is not written as [Orders]Lines.
	LanguageValue record{};
	record.fKind = lkPointerRecord;
	MemHandle handle = NewMemHandle(kPointerRecordSize);
	// Descriptors can hold a path, so the record still designates the subtable field and the
	// refusal has to come from the stream writer.
	MakePointerRecord(Adopt(MakePointerToField(Lines(), 2)).Get(), *handle);
	SetCellHandle(record, kReferenceOffset, handle);
	VPtrStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	EXPECT_NE(WriteLanguageValueToStream(out, record, nullptr), VE_OK);
	EXPECT_EQ(out.CloseWriting(), VE_OK);
	// The handle was put in the record and has no release of its own here; clearing the record is
	// what takes care of it.
	ClearLanguageValue(record);
}

} // namespace

TEST_F(PointerStructureTest, FieldSourcesPointAtTheirField)
{
	// Number 3 is used for both sources, and the table proxy decides what it means: Total in
	// Orders, Note in Lines.
	VRefPtr<VDataSource> total(new VDataSource_field(nullptr, 3, VDataSource::kConvert, Orders()), false);
	// MakePointer returns a new reference, so it is adopted; the temporary keeps it alive until
	// Text has returned.
	EXPECT_EQ(Text(Adopt(total->MakePointer()).Get()), "->[Orders]Total");
	VRefPtr<VDataSource> note(new VDataSource_field(nullptr, 3, VDataSource::kConvert, Lines()), false);
	EXPECT_EQ(Text(Adopt(note->MakePointer()).Get()), "->[Orders]Lines'Note");
	// Without its table, or without a field, a source designates nothing a pointer could keep.
	VRefPtr<VDataSource> unnamed(new VDataSource_field(nullptr, 3, VDataSource::kConvert), false);
	EXPECT_EQ(unnamed->MakePointer(), nullptr);
	VRefPtr<VDataSource> noField(new VDataSource_field(nullptr, 0, VDataSource::kConvert, Orders()), false);
	EXPECT_EQ(noField->MakePointer(), nullptr);
}

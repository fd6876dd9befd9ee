/*
 * Fixes the byte layout of language values stored in BLOBs, in both byte orders, and how the
 * reader reacts to incomplete or malformed data. The helpers turn a cell into a byte string and
 * back through a handle stream, and the tests compare those strings with stored fixtures or with
 * bytes spelled out by hand. A value starts with a kind byte that decides how the rest is read. A
 * failed read must leave the cell undefined. Tests that read what they wrote detach the handle
 * from the output stream and pass it to the input stream, which then disposes of it.
 */
#include "ValueFormSamples.h"

#include "values/LanguageValueBinary.h"
#include "values/LanguageValueHooks.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace ulmo;

namespace {

// Answers the bytes written up to an error too, which lets tests check what a failing write leaves
// behind. They are copied out before the stream and its handle are disposed of.
std::string Written(const LanguageValue& inCell, bool inSwap, int16_t* outError = nullptr)
{
	HandleStream out;
	InitOutputHandleStream(out, inSwap, true);
	int16_t err = WriteValueToBlob(out, inCell, nullptr);
	if (outError)
		*outError = err;
	std::string bytes(reinterpret_cast<const char*>(out.fHandle ? *out.fHandle : nullptr), size_t(out.fLength));
	DisposeHandleStream(out);
	return bytes;
}

// Reads one value from the bytes; answers the error and how many bytes were consumed.
int16_t ReadBack(const std::string& inBytes, bool inSwap, LanguageValue& outCell, int32_t* outConsumed = nullptr)
{
	HandleStream in;
	InitInputHandleStream(in, inSwap, HandleWithBytes(inBytes));
	int16_t err = ReadValueFromBlob(in, outCell, nullptr);
	// The position is read before the stream is disposed of.
	if (outConsumed)
		*outConsumed = in.fPosition;
	DisposeHandleStream(in);
	return err;
}

std::string Bytes(std::initializer_list<int> inBytes)
{
	std::string s;
	for (int b : inBytes)
		s.push_back(char(b));
	return s;
}

// These suffixes are part of the fixture file names: a swapped stream is big-endian, an unswapped
// one little-endian.
const char* OrderName(bool inSwap)
{
	return inSwap ? "be" : "le";
}

TEST(LanguageValueBinary, GoldenFixturesReadBackAndRewriteIdentically)
{
	// Setting the variable to any value, even an empty one, rewrites the fixtures. Such a run
	// compares the output with what it has just written, so it cannot detect a changed layout.
	const bool regenerate = std::getenv("QZ_WRITE_VALUE_FIXTURES") != nullptr;
	for (const ValueFormSample& sample : ValueFormSamples()) {
		for (bool swap : { false, true }) {
			SCOPED_TRACE(sample.fName + "." + OrderName(swap));
			StLanguageValue value;
			sample.fMake(*value);
			int16_t err = 0;
			std::string written = Written(*value, swap, &err);
			ASSERT_EQ(err, 0);
			std::string path = FixturePath(sample.fName + "." + OrderName(swap) + ".bin");
			if (regenerate)
				std::ofstream(path, std::ios::binary) << written;
			// When regenerating, the temporary file stream above is closed at the end of its
			// statement, so the new bytes are on disk before this read.
			std::string golden = ReadFileBytes(path);
			ASSERT_FALSE(golden.empty()) << path;
			EXPECT_EQ(written, golden);

			StLanguageValue back;
			int32_t consumed = 0;
			ASSERT_EQ(ReadBack(golden, swap, *back, &consumed), 0);
			// The reader must stop exactly at the end of the value, since in a longer BLOB the
			// next value starts there.
			EXPECT_EQ(consumed, int32_t(golden.size()));
			EXPECT_TRUE(SameValue(*value, *back)) << DescribeCell(*back);
			EXPECT_EQ(Written(*back, swap), golden);
		}
	}
}

TEST(LanguageValueBinary, FixedFieldsInBothByteOrders)
{
	StLanguageValue real;
	MakeRealCell(*real, 1.5);
	// A real is its kind byte and ten bytes of extended precision, highest byte first in both
	// orders; swapping affects the integers below but not this form.
	const std::string ext = Bytes({ 1, 0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0 });
	EXPECT_EQ(Written(*real, false), ext);
	EXPECT_EQ(Written(*real, true), ext);

	StLanguageValue number;
	MakeLongCell(*number, 0x01020304);
	EXPECT_EQ(Written(*number, false), Bytes({ 9, 4, 3, 2, 1 }));
	EXPECT_EQ(Written(*number, true), Bytes({ 9, 1, 2, 3, 4 }));

	// Texts switch to the long length form above 32767 bytes.
	struct TextCase {
		int32_t length;
		std::string header;
	} texts[] = { { 32767, Bytes({ 2, 0xFF, 0x7F }) }, { 32768, Bytes({ 2, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00 }) } };
	for (const TextCase& c : texts) {
		LanguageValue text;
		// The cell is built by hand to control its length field: up to 32767 it holds the length,
		// above that -1. The written form does the same and then adds a 32-bit length, so 32768
		// becomes FF FF 00 80 00 00 after the kind byte.
		std::memset(&text, 0, sizeof(text));
		text.fKind = lkTextHandle;
		MemHandle h = NewMemHandleFilled(c.length, 'x');
		CellSet<int16_t>(&text, kTextLengthOffset, c.length <= 32767 ? int16_t(c.length) : int16_t(-1));
		SetCellHandle(text, kTextHandleOffset, h);
		std::string bytes = Written(text, false);
		EXPECT_EQ(bytes.substr(0, c.header.size()), c.header) << c.length;
		EXPECT_EQ(bytes.size(), c.header.size() + size_t(c.length));
		ClearLanguageValue(text);
	}
}

TEST(LanguageValueBinary, ArraysWriteElementZeroAndPackedBits)
{
	// Element 0 is stored in addition to the counted ones. Seven booleans therefore need 8 bits
	// and one byte, eight need 9 bits and two bytes, and two reals take 3 * 10 = 30 bytes.
	struct Case {
		uBYTE kind;
		int32_t count;
		size_t bytes; // after the kind byte and the 8-byte header
	} cases[] = {
		{ lkLongArray, 0, 4 }, // element 0 alone
		{ lkBooleanArray, 7, 1 },
		{ lkBooleanArray, 8, 2 },
		{ lkRealArray, 2, 30 },
		{ lkIntegerArray, 3, 8 },
	};
	for (const Case& c : cases) {
		StLanguageValue array;
		ASSERT_EQ(MakeLanguageArrayValue(*array, c.kind, 0, c.count), kLvOK);
		std::string bytes = Written(*array, true);
		// The 9 is the kind byte plus the 8-byte header.
		EXPECT_EQ(bytes.size(), 9 + c.bytes) << int(c.kind) << " " << c.count;
		StLanguageValue back;
		EXPECT_EQ(ReadBack(bytes, true, *back), 0);
		EXPECT_EQ(GetArrayCount(*back), c.count);
	}
	// Bits keep their places.
	StLanguageValue flags;
	MakeLanguageArrayValue(*flags, lkBooleanArray, 0, 9);
	for (int32_t i : { 1, 8, 9 }) {
		LanguageValue on;
		on.fKind = lkBoolean;
		on.fPayload[0] = 1;
		SetLanguageArrayElement(*flags, i, -1, on, 0);
	}
	std::string bytes = Written(*flags, false);
	// Element i is bit i % 8 of byte i / 8, counted from the lowest bit. Element 1 gives 0x02 in
	// the first byte, and elements 8 and 9 give 0x01 + 0x02 = 0x03 in the second.
	EXPECT_EQ(bytes.substr(9), Bytes({ 0x02, 0x03 }));
}

TEST(LanguageValueBinary, KindsWithoutBinaryFormFailAfterTheirKindByte)
{
	for (int kindNumber : { 0, 7, 12, 26, 41, 43, 200 }) {
		const uBYTE kind = uBYTE(kindNumber);
		StLanguageValue cell;
		// An array kind gets a real array of one element, so that the writer fails because of the
		// kind and not because the cell has no array behind it.
		if (IsArrayKind(kind))
			MakeLanguageArrayValue(*cell, kind, 0, 1);
		else
			cell->fKind = kind;
		int16_t err = 0;
		std::string bytes = Written(*cell, false, &err);
		EXPECT_EQ(err, kErrorInvalidArgument) << int(kind);
		// The kind byte is already in the stream when the writer gives up, so a caller that sees
		// the error finds one extra byte there.
		EXPECT_EQ(bytes, std::string(1, char(kind)));
	}
	// A pointer that designates nothing is written as an empty field pointer and fails.
	StLanguageValue none;
	none->fKind = lkPointer;
	SetCellReference(*none, nullptr);
	int16_t err = 0;
	EXPECT_EQ(Written(*none, false, &err), Bytes({ 40, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(err, kErrorInvalidArgument);
}

TEST(LanguageValueBinary, UnknownKindReadsAsUndefinedAndConsumesOneByte)
{
	StLanguageValue cell;
	int32_t consumed = 0;
	// Writing kind 12 is an error, but reading it is not: the cell becomes undefined and the three
	// bytes after it stay unread for the next read.
	EXPECT_EQ(ReadBack(Bytes({ 12, 9, 9, 9 }), false, *cell, &consumed), 0);
	EXPECT_EQ(cell->fKind, lkUndefined);
	EXPECT_EQ(consumed, 1);
}

TEST(LanguageValueBinary, OlderPicturesReadAsPictures)
{
	StLanguageValue cell;
	// Kind 3 has the same layout as kind 10, a 32-bit size and then the data. It is read into a
	// picture cell, so writing it again produces kind 10 and the old kind byte is not kept.
	ASSERT_EQ(ReadBack(Bytes({ 3, 4, 0, 0, 0, 'P', 'I', 'C', 'T' }), false, *cell), 0);
	ASSERT_EQ(cell->fKind, lkPicture);
	auto* picture = static_cast<VPicture*>(GetCellPointer(*cell));
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(picture->GetDataSize(), 4u);
	EXPECT_EQ(Written(*cell, false), Bytes({ 10, 4, 0, 0, 0, 'P', 'I', 'C', 'T' }));
}

TEST(LanguageValueBinary, CollectionAsPlainJSONTextReadsBack)
{
	const std::string json = "[1,\"two\",{\"a\":true}]";
	std::string block = Bytes({ 42 });
	int32_t length = int32_t(json.size());
	// The length is appended in the machine's own byte order, which is what a stream without
	// swapping expects.
	block.append(reinterpret_cast<const char*>(&length), 4);
	block += json;
	StLanguageValue cell;
	ASSERT_EQ(ReadBack(block, false, *cell), 0);
	ASSERT_EQ(cell->fKind, lkCollection);
	auto* array = static_cast<VJSONArray*>(GetCellReference(*cell));
	ASSERT_NE(array, nullptr);
	VJSONValue value(array);
	VString text;
	EXPECT_EQ(value.Stringify(text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), json);
	// An object cell given an array holds no object.
	block[0] = char(lkObject);
	StLanguageValue object;
	ASSERT_EQ(ReadBack(block, false, *object), 0);
	EXPECT_EQ(object->fKind, lkObject);
	EXPECT_EQ(GetCellReference(*object), nullptr);
}

TEST(LanguageValueBinary, EveryTruncatedFixtureFailsWithoutLeavingAValue)
{
	for (const ValueFormSample& sample : ValueFormSamples()) {
		for (bool swap : { false, true }) {
			std::string golden = ReadFileBytes(FixturePath(sample.fName + "." + OrderName(swap) + ".bin"));
			// The cuts run from no bytes at all to one byte short of the whole. A form whose last
			// bytes were optional would read without error at some cut, so adding an optional tail
			// to a layout breaks this test.
			for (size_t cut = 0; cut < golden.size(); ++cut) {
				StLanguageValue cell;
				int16_t err = ReadBack(golden.substr(0, cut), swap, *cell);
				EXPECT_EQ(err, kBlobEndOfData) << sample.fName << " cut at " << cut;
				EXPECT_EQ(cell->fKind, lkUndefined) << sample.fName << " cut at " << cut;
			}
		}
	}
}

TEST(LanguageValueBinary, HostileBlocksAreRefused)
{
	// The refusals push their errors here, not on the task's context.
	StErrorContextInstaller errors(false);
	// The malformed blocks answer kBlobEndOfData even when bytes remain; the exception is a binary
	// JSON length of 2^32, which gives kErrorMemoryFull. Some sit right at a limit: 256 booleans
	// need 257 bits, thus 33 bytes where one is given, and the pointer's name block claims 512
	// bytes where 511 is the most.
	struct Case {
		const char* what;
		std::string bytes;
		int16_t error;
	} cases[] = {
		{ "array count beyond the data", Bytes({ 16, 0xFF, 0xFF, 0xFF, 0x7E, 0, 0, 0, 0, 1, 2, 3, 4 }), kBlobEndOfData },
		{ "largest array count", Bytes({ 16, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0 }), kBlobEndOfData },
		{ "negative array count", Bytes({ 14, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }), kBlobEndOfData },
		{ "boolean bits beyond the data", Bytes({ 22, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0xFF }), kBlobEndOfData },
		{ "negative text length", Bytes({ 2, 0xFB, 0xFF }), kBlobEndOfData },
		{ "negative long text length", Bytes({ 2, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF }), kBlobEndOfData },
		{ "BLOB size beyond the data", Bytes({ 30, 0x00, 0x00, 0x01, 0x00, 1, 2 }), kBlobEndOfData },
		{ "picture size negative", Bytes({ 10, 0xFF, 0xFF, 0xFF, 0xFF }), kBlobEndOfData },
		{ "odd fixed-text stride", Bytes({ 21, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 'a', 0 }), kBlobEndOfData },
		{ "fixed-text width 0", Bytes({ 24, 0, 0, 1, 'a' }), kBlobEndOfData },
		{ "pointer name block over 511 bytes", Bytes({ 40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0, 0 }), kBlobEndOfData },
		{ "pointer tag other than 0 and 1", Bytes({ 40, 7, 0, 0, 0, 0 }), kBlobEndOfData },
		{ "JSON marker beyond the data", Bytes({ 38, 0x10, 0, 0, 0, '{', '}' }), kBlobEndOfData },
		{ "JSON marker that is no JSON", Bytes({ 38, 2, 0, 0, 0, '{', '{' }), kBlobEndOfData },
		{ "binary JSON length over 2 GB", Bytes({ 38, 5, 0, 0, 0, '"', 'b', 'i', 'n', '"', 0, 0, 0, 0, 1, 0, 0, 0 }), kErrorMemoryFull },
		{ "binary JSON length beyond the data", Bytes({ 38, 5, 0, 0, 0, '"', 'b', 'i', 'n', '"', 9, 0, 0, 0, 0, 0, 0, 0, 1 }), kBlobEndOfData },
		{ "binary JSON that does not parse", Bytes({ 42, 5, 0, 0, 0, '"', 'b', 'i', 'n', '"', 2, 0, 0, 0, 0, 0, 0, 0, 'Q', 'J' }), kBlobEndOfData },
		// Rows must be one-dimensional arrays of one kind: no nesting, no scalars.
		{ "row that is a two-dimensional array", Bytes({ 13, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0, 0 }), kBlobEndOfData },
		{ "row that is a scalar", Bytes({ 13, 0, 0, 0, 0, 0, 0, 0, 0, 9, 1, 0, 0, 0 }), kBlobEndOfData },
		{ "rows of two kinds", Bytes({ 13, 1, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0 }), kBlobEndOfData },
	};
	for (const Case& c : cases) {
		StLanguageValue cell;
		EXPECT_EQ(ReadBack(c.bytes, false, *cell), c.error) << c.what;
		// The error alone is not enough: a partly read array or row must not stay in the cell
		// either.
		EXPECT_EQ(cell->fKind, lkUndefined) << c.what;
	}
}

TEST(LanguageValueBinary, PointeeFollowsOnlyPointers)
{
	HandleStream out;
	InitOutputHandleStream(out, true, true);
	StLanguageValue pointer, value, number;
	// The sample is picked by its position in the list, so inserting one before it selects another
	// value here. The check that a is a pointer notices that unless the new one is a pointer too.
	ValueFormSamples()[31].fMake(*pointer); // variable_pointer
	MakeLongCell(*value, 77);
	MakeLongCell(*number, 5);
	EXPECT_EQ(WriteValueToBlob(out, *pointer, nullptr), 0);
	EXPECT_EQ(WriteValueToBlob(out, *value, nullptr), 0);
	EXPECT_EQ(WriteValueToBlob(out, *number, nullptr), 0);
	// Detaching hands the bytes over to the caller, and the input stream becomes their owner.
	MemHandle h = DetachHandleStream(out);
	HandleStream in;
	InitInputHandleStream(in, true, h);
	StLanguageValue a, b, c, d;
	ASSERT_EQ(ReadValueAndPointee(in, *a, *b, nullptr), 0);
	EXPECT_EQ(a->fKind, lkPointer);
	EXPECT_TRUE(SameValue(*b, *value));
	// The number is no pointer, so no second value is read for it and d stays undefined. Otherwise
	// the call would run on past the last value in the stream.
	ASSERT_EQ(ReadValueAndPointee(in, *c, *d, nullptr), 0);
	EXPECT_TRUE(SameValue(*c, *number));
	EXPECT_EQ(d->fKind, lkUndefined);
	DisposeHandleStream(in);
}

TEST(LanguageValueBinary, VariableReferenceWithAndWithoutValue)
{
	for (bool swap : { false, true }) {
		LanguageVariableReference reference;
		reference.fScope = 1;
		CopyStringToPascal(VString("vCount"), reference.fName, 256);
		reference.fFlags = 3;
		reference.fIndex1 = 4;
		reference.fIndex2 = -1;
		StLanguageValue value;
		MakeSampleValue(lkTextArray, 2, *value);
		HandleStream out;
		InitOutputHandleStream(out, swap, true);
		// The first reference is written with a value and the second without one, back to back, so
		// a wrong length in the first would spoil the reading of the second.
		ASSERT_EQ(WriteVariableReferenceToBlob(out, reference, &*value, nullptr), 0);
		ASSERT_EQ(WriteVariableReferenceToBlob(out, reference, nullptr, nullptr), 0);
		MemHandle h = DetachHandleStream(out);
		HandleStream in;
		InitInputHandleStream(in, swap, h);
		LanguageVariableReference back;
		StLanguageValue backValue;
		ASSERT_EQ(ReadVariableReferenceFromBlob(in, back, &*backValue, nullptr), 0);
		// Seven bytes are the length byte and the six characters of "vCount"; what follows in the
		// 256-byte name buffer is not compared.
		EXPECT_EQ(std::memcmp(back.fName, reference.fName, 7), 0);
		EXPECT_EQ(back.fScope, 1);
		EXPECT_EQ(back.fFlags, 3);
		EXPECT_EQ(back.fIndex1, 4);
		EXPECT_EQ(back.fIndex2, -1);
		EXPECT_TRUE(SameValue(*value, *backValue));
		LanguageVariableReference second;
		ASSERT_EQ(ReadVariableReferenceFromBlob(in, second, nullptr, nullptr), 0);
		EXPECT_EQ(in.fPosition, in.fLength);
		// Nothing more: the next reference is refused.
		EXPECT_EQ(ReadVariableReferenceFromBlob(in, second, nullptr, nullptr), kBlobEndOfData);
		DisposeHandleStream(in);
	}
}

TEST(LanguageValueBinary, ContextEncodesPointerNames)
{
	// A context whose name block is the name reversed behind a marker byte.
	struct Reversing : VNoValueContexts {
		// The block is the marker, the scope, the length and the characters from last to first.
		// For "abc" in scope 1 that is EE 01 03 'c' 'b' 'a', so the reported length is 3 + 3 = 6.
		bool EncodeVariableName(VDBLanguageContext*, uBYTE inScope, const uBYTE* inName, bool, uBYTE* outBuffer, int32_t* outLength) override
		{
			outBuffer[0] = 0xEE;
			outBuffer[1] = inScope;
			outBuffer[2] = inName[0];
			for (int i = 0; i < inName[0]; ++i)
				outBuffer[3 + i] = inName[inName[0] - i];
			*outLength = inName[0] + 3;
			return true;
		}
		bool DecodeVariableName(VDBLanguageContext*, const uBYTE* inBytes, int32_t inCount, bool, int32_t* outConsumed, uBYTE* outScope, uBYTE outName[256]) override
		{
			// The length byte is checked against the bytes at hand before any character is copied,
			// and the header must be complete before it is read at all.
			if (inCount < 3 || inBytes[0] != 0xEE || inBytes[2] > inCount - 3)
				return false;
			*outScope = inBytes[1];
			outName[0] = inBytes[2];
			for (int i = 0; i < inBytes[2]; ++i)
				outName[1 + i] = inBytes[3 + inBytes[2] - 1 - i];
			*outConsumed = inBytes[2] + 3;
			return true;
		}
	} reversing;
	StServiceInstaller<ILanguageValueContexts> installed(LanguageValueContextsSlot(), &reversing);
	auto* context = reinterpret_cast<VDBLanguageContext*>(&reversing); // any non-null context
	StLanguageValue pointer;
	pointer->fKind = lkPointer;
	SetCellReference(*pointer, VQzPointer::MakeVariable(1, VString("abc"), 2, 3));
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	ASSERT_EQ(WriteValueToBlob(out, *pointer, context), 0);
	// This points into the stream's handle, so the bytes are inspected before the handle is
	// detached and passed on.
	const auto* bytes = reinterpret_cast<const uBYTE*>(*out.fHandle);
	// The name block starts at offset 14, and its characters follow three bytes later at 17.
	// Finding the last letter of "abc" there shows that the context wrote the name and not the
	// default form.
	EXPECT_EQ(bytes[14], 0xEE);
	EXPECT_EQ(bytes[17], 'c');
	MemHandle h = DetachHandleStream(out);
	HandleStream in;
	InitInputHandleStream(in, false, h);
	StLanguageValue back;
	ASSERT_EQ(ReadValueFromBlob(in, *back, context), 0);
	// Equality after the way back proves that the reader asked the same context to decode: the
	// stored letters are reversed, so reading them plainly would give "cba".
	EXPECT_TRUE(SameValue(*pointer, *back));
	DisposeHandleStream(in);
}

} // namespace

/*
 * Checks the binary form of JSON values by writing them with VJSONBinaryWriter and reading them
 * back with VJSONBinaryImporter, in memory and over a stream. Hand-made byte arrays pin the layout
 * and the refusals: a five-byte header, then a type byte per value followed by its lengths, counts
 * and content. Encode supplies the bytes for several tests and DeepEqual judges what comes back.
 * The native object test depends on VJSONObjectFactory, reached through static calls, so a creator
 * has to be registered before parsing and is removed again at the end.
 */
#include "platform/base/VCompareOptions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

// A stream over bytes in memory; with inKnowsSize false it cannot tell its size, like a pipe.
class BytesStream : public VStream {
public:
	explicit BytesStream(bool inKnowsSize = true)
		: fKnowsSize(inKnowsSize)
	{}
	std::vector<uBYTE> fBytes;

protected:
	// Running out of data is not an error here: the count is cut to what is left and VE_OK is
	// returned. With 14 bytes held, a request for 8 at position 10 gives 4, and one at position 14
	// gives 0.
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		VSize available = inPos < sLONG8(fBytes.size()) ? fBytes.size() - VSize(inPos) : 0;
		*ioCount = std::min(*ioCount, available);
		if (*ioCount)
			std::memcpy(outBuffer, fBytes.data() + inPos, *ioCount);
		return VE_OK;
	}
	VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override
	{
		// Grows only when the write ends past the current bytes, so writing over an earlier part
		// keeps what follows it.
		if (fBytes.size() < VSize(inPos) + inCount)
			fBytes.resize(VSize(inPos) + inCount);
		std::memcpy(fBytes.data() + inPos, inBuffer, inCount);
		return VE_OK;
	}
	// -1 stands for an unknown size, so the reader cannot compare a byte count with the stream's
	// length before reading.
	sLONG8 DoGetSize() override { return fKnowsSize ? sLONG8(fBytes.size()) : -1; }

private:
	bool fKnowsSize;
};

VJSONValue SampleValue()
{
	// Mixes an escaped accent, a surrogate pair, undefined, negative zero, a date, empty
	// containers and an empty name. The class names are set after parsing because JSON text has no
	// place for them.
	VJSONValue v;
	EXPECT_EQ(VJSONImporter::ParseUTF8(R"({"zeta":1.25,"text":"h\u00e9llo \ud83d\ude00","list":[true,false,null,undefined,-0.0,1e300,"2020-01-31T10:05:07.009Z",[],{}],"nested":{"b":{"c":[1,[2,[3]]]}},"":"empty name"})", v, JSON_IMPORT_DATES), VE_OK);
	v.GetObject()->SetClassName("Sample");
	v.GetObject()->GetProperty("list").GetArray()->SetClassName("List");
	return v;
}

std::vector<uBYTE> Encode(const VJSONValue& inValue)
{
	VJSONBinaryWriter writer;
	// EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; a failed
	// write is recorded and the buffer returned as it is.
	EXPECT_EQ(writer.WriteValue(inValue), VE_OK);
	return writer.GetBuffer();
}

bool DeepEqual(const VJSONValue& a, const VJSONValue& b)
{
	VCompareOptions options;
	// Diacritical comparison is switched on so that the accented text in the sample counts in the
	// equality.
	options.SetDiacritical(true);
	return a.DeepEqualTo(b, options);
}

} // namespace

TEST(VJSONBinary, ReadsBackEqualWithOrderClassNamesAndTypes)
{
	VJSONValue original = SampleValue();
	std::vector<uBYTE> bytes = Encode(original);
	VJSONValue back;
	ASSERT_EQ(VJSONBinaryImporter(bytes.data(), bytes.size()).Parse(back), VE_OK);
	EXPECT_TRUE(DeepEqual(original, back));
	VJSONObject* o = back.GetObject();
	EXPECT_EQ(o->getClassName(), VString("Sample"));
	// Names are checked by position because the order of properties has to survive; the empty name
	// is the fifth, at index 4.
	EXPECT_EQ(o->GetNameAt(0), VString("zeta"));
	EXPECT_EQ(o->GetNameAt(4), VString(""));
	VJSONArray* list = o->GetProperty("list").GetArray();
	EXPECT_EQ(list->getClassName(), VString("List"));
	EXPECT_TRUE(list->GetNth(3).IsUndefined());
	EXPECT_TRUE(list->GetNth(6).IsDate());
	// -0.0 == 0.0 is true in C++, so only the sign bit shows that negative zero was kept.
	EXPECT_TRUE(std::signbit(list->GetNth(4).GetNumber()));
	// Scalars at the top level too.
	for (const VJSONValue& scalar : { VJSONValue(), VJSONValue(JSON_null), VJSONValue(true), VJSONValue(""), VJSONValue::MakeDate(-5), VJSONValue(3.5) }) {
		std::vector<uBYTE> b = Encode(scalar);
		// Starts as a number so that reading back undefined or null proves that Parse replaced the
		// old content.
		VJSONValue r(7.0);
		ASSERT_EQ(VJSONBinaryImporter(b.data(), b.size()).Parse(r), VE_OK);
		EXPECT_EQ(r.GetType(), scalar.GetType());
		EXPECT_TRUE(DeepEqual(scalar, r));
	}
}

TEST(VJSONBinary, LayoutIsLittleEndianAndSelfDescribing)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(1.0));
	a->Push(VJSONValue("A"));
	std::vector<uBYTE> bytes = Encode(VJSONValue(a.Get()));
	// Lengths and counts take four bytes, low byte first. The double 1.0 is 0x3FF0000000000000,
	// hence six zero bytes, then 0xF0 and 0x3F. A string's length counts UTF-16 units, not bytes:
	// "A" has length 1 and takes the two bytes 'A', 0.
	const std::vector<uBYTE> expected = {
		'Q', 'J', 'S', 'B', 1, // header
		6, 0, 0, 0, 0, 2, 0, 0, 0, // array, no class name, 2 elements
		4, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // number 1.0
		3, 1, 0, 0, 0, 'A', 0 // string "A"
	};
	EXPECT_EQ(bytes, expected);
}

TEST(VJSONBinary, EveryTruncationAndCorruptionFailsCleanly)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	std::vector<uBYTE> bytes = Encode(SampleValue());
	// Runs from no bytes at all up to one byte short of the whole, so the cut falls inside the
	// header, the counts, the names and the payloads. The value starts as 1.0 and must end
	// undefined, not partly filled.
	for (size_t n = 0; n < bytes.size(); ++n) {
		VJSONValue v(1.0);
		EXPECT_NE(VJSONBinaryImporter(bytes.data(), n).Parse(v), VE_OK) << n;
		EXPECT_TRUE(v.IsUndefined());
	}
	// Trailing bytes are not part of a value.
	std::vector<uBYTE> longer = bytes;
	longer.push_back(0);
	VJSONValue v;
	EXPECT_EQ(VJSONBinaryImporter(longer.data(), longer.size()).Parse(v), VE_JSON_BAD_BINARY_DATA);
	// Each byte set to each of a few values: any answer but a crash or a runaway allocation.
	for (size_t i = 0; i < bytes.size(); ++i) {
		// The same value reaches type bytes, lengths and text alike. In a type byte 0x09 announces
		// a native object; in the top byte of a four-byte count 0xFF asks for more than four
		// billion elements.
		for (uBYTE x : { uBYTE(0x00), uBYTE(0x09), uBYTE(0x7F), uBYTE(0xFF) }) {
			std::vector<uBYTE> bad = bytes;
			bad[i] = x;
			(void)VJSONBinaryImporter(bad.data(), bad.size()).Parse(v); // any answer will do, but no crash
		}
	}
	// A null pointer with a size that is not zero has to be refused before anything is read from
	// it.
	EXPECT_NE(VJSONBinaryImporter(nullptr, 10).Parse(v), VE_OK);
}

TEST(VJSONBinary, CountsAndLengthsBeyondTheDataAreRefused)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// Each row breaks one rule and the last member names it in the failure output. The string
	// claims 0x7FFFFFFF units with three bytes behind it, and the object 0x40000000 properties, so
	// a count must be held against the remaining bytes before memory is reserved for it. The last
	// row is a string of the single unit 0xD800.
	struct Case {
		const char* what;
		std::vector<uBYTE> bytes;
	} cases[] = {
		{ "string longer than the data", { 'Q', 'J', 'S', 'B', 1, 3, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0 } },
		{ "array of 2^32-1 elements", { 'Q', 'J', 'S', 'B', 1, 6, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0 } },
		{ "object of a billion properties", { 'Q', 'J', 'S', 'B', 1, 5, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0 } },
		{ "native payload longer than the data", { 'Q', 'J', 'S', 'B', 1, 9, 'T', 'S', 'E', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } },
		{ "unknown type", { 'Q', 'J', 'S', 'B', 1, 42 } },
		{ "wrong version", { 'Q', 'J', 'S', 'B', 2, 0 } },
		{ "wrong magic", { 'Q', 'J', 'S', 'X', 1, 0 } },
		{ "unpaired surrogate", { 'Q', 'J', 'S', 'B', 1, 3, 1, 0, 0, 0, 0x00, 0xD8 } },
	};
	for (const Case& c : cases) {
		VJSONValue v;
		EXPECT_EQ(VJSONBinaryImporter(c.bytes.data(), c.bytes.size()).Parse(v), VE_JSON_BAD_BINARY_DATA) << c.what;
	}
}

TEST(VJSONBinary, DeepNestingIsRefusedBothWays)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// Hand-made bytes nested past the limit.
	std::vector<uBYTE> bytes = { 'Q', 'J', 'S', 'B', 1 };
	// Every round opens an array with no class name and one element, which is the next array. The
	// single byte pushed afterwards is the innermost value, so the depth is the only thing wrong
	// with the data.
	for (int i = 0; i < kJSONMaxDepth + 10; ++i)
		bytes.insert(bytes.end(), { 6, 0, 0, 0, 0, 1, 0, 0, 0 });
	bytes.push_back(0);
	VJSONValue v;
	EXPECT_EQ(VJSONBinaryImporter(bytes.data(), bytes.size()).Parse(v), VE_JSON_TOO_DEEP);

	VRefPtr<VJSONObject> root(new VJSONObject, false);
	VRefPtr<VJSONObject> level = root;
	// root plus kJSONMaxDepth + 1 objects below it gives kJSONMaxDepth + 2 levels, built in memory
	// so that no parser limit stops it first.
	for (int i = 0; i < kJSONMaxDepth + 1; ++i) {
		VRefPtr<VJSONObject> next(new VJSONObject, false);
		level->SetProperty("k", VJSONValue(next.Get()));
		level = next;
	}
	VJSONBinaryWriter writer;
	EXPECT_EQ(writer.WriteValue(VJSONValue(root.Get())), VE_JSON_TOO_DEEP);
	EXPECT_EQ(writer.GetSize(), 0u); // nothing half written
}

TEST(VJSONBinary, CyclesAreRefused)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	o->SetProperty("self", VJSONValue(o.Get()));
	VJSONBinaryWriter writer;
	EXPECT_EQ(writer.WriteValue(VJSONValue(o.Get())), VE_JSON_CYCLE);
	// The object holds a reference to itself, so this frees it later as well as making it fit to
	// be written. The same writer is then used again, which shows that the refused write left
	// nothing behind that blocks the next one.
	o->RemoveProperty("self");
	// Shared, not cyclic: stored twice.
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(o.Get()));
	a->Push(VJSONValue(o.Get()));
	EXPECT_EQ(writer.WriteValue(VJSONValue(a.Get())), VE_OK);
}

TEST(VJSONBinary, StreamsCarryTheByteCount)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	VJSONValue original = SampleValue();
	// Both kinds of stream have to give the same results, since a reader that leans on the
	// stream's size would fail on the second.
	for (bool knowsSize : { true, false }) {
		BytesStream stream(knowsSize);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(VJSONBinaryWriter::WriteToStream(original, &stream), VE_OK);
		// Written straight after the first value: the byte count in front of each is what lets the
		// first read stop where the second begins.
		ASSERT_EQ(VJSONBinaryWriter::WriteToStream(VJSONValue("second"), &stream), VE_OK);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		VJSONValue first, second;
		ASSERT_EQ(VJSONBinaryImporter::ReadFromStream(&stream, first), VE_OK);
		ASSERT_EQ(VJSONBinaryImporter::ReadFromStream(&stream, second), VE_OK);
		EXPECT_TRUE(DeepEqual(first, original));
		EXPECT_EQ(second.GetString(), VString("second"));

		// A count larger than what follows.
		BytesStream lying(knowsSize);
		// The eight-byte count says 0x7FFFFFFF while six bytes follow, themselves a valid small
		// value, so the count alone must cause the failure.
		lying.fBytes = { 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 'Q', 'J', 'S', 'B', 1, 0 };
		ASSERT_EQ(lying.OpenReading(), VE_OK);
		VJSONValue v;
		EXPECT_NE(VJSONBinaryImporter::ReadFromStream(&lying, v), VE_OK);
		BytesStream huge(knowsSize);
		// A count with every bit set, 2^64 - 1 as unsigned or -1 as signed, has to be refused as
		// bad data whether or not the stream knows its size.
		huge.fBytes = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
		ASSERT_EQ(huge.OpenReading(), VE_OK);
		EXPECT_EQ(VJSONBinaryImporter::ReadFromStream(&huge, v), VE_JSON_BAD_BINARY_DATA);
		BytesStream empty(knowsSize);
		ASSERT_EQ(empty.OpenReading(), VE_OK);
		EXPECT_NE(VJSONBinaryImporter::ReadFromStream(&empty, v), VE_OK);
	}
}

namespace {

constexpr OsType kTestSignature = MakeOsType("TEST");

// A native object that stores a 16-bit code in its binary form, and asks to be stored as
// null when its code is negative.
class CodeImpl : public IJSONObject {
public:
	explicit CodeImpl(sWORD inCode)
		: fCode(inCode)
	{}
	sWORD fCode;

	JSONImplStatus IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const override
	{
		// Names other than "code" are left to the object's own properties, which is how "own" is
		// found in the test below.
		if (inName != VString("code"))
			return JSON_IMPL_DEFAULT;
		outValue.SetNumber(fCode);
		return JSON_IMPL_OK;
	}
	OsType IJSON_GetBinarySignature() const override { return kTestSignature; }
	void IJSON_GetValueToWriteToBuffer(const VJSONObject&, VJSONValue& ioValue) const override
	{
		if (fCode < 0)
			ioValue.SetNull();
	}
	JSONImplStatus IJSON_WriteToBuffer(const VJSONObject&, VJSONBinaryWriter& ioBuffer, VError& outError) const override
	{
		// The payload is an eight-byte length followed by that many bytes. Code 999 announces 5
		// and writes the 2 bytes of the word; the other codes announce 2.
		if (fCode == 999) // writes a length that does not match its payload
			return ioBuffer.PutLong8(5) && ioBuffer.PutWord(fCode) ? JSON_IMPL_OK : JSON_IMPL_ERROR;
		return ioBuffer.PutLong8(2) && ioBuffer.PutWord(fCode) ? JSON_IMPL_OK : JSON_IMPL_ERROR;
	}

	static IJSONObject* Create(const void* inData, VSize inSize, VError& outError)
	{
		// The size comes from the data, so it is checked before the two bytes are copied out. The
		// low byte comes first: 0x34, 0x12 gives 0x34 | 0x12 << 8 = 0x1234.
		if (inSize != 2) {
			outError = VE_STREAM_BAD_DATA;
			return nullptr;
		}
		uBYTE b[2];
		std::memcpy(b, inData, 2);
		return new CodeImpl(sWORD(b[0] | (b[1] << 8)));
	}
};

} // namespace

TEST(VJSONBinary, NativeObjectsGoThroughTheirRegisteredCreator)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// 0x1234 has two different bytes, so swapping them on the way would show.
	VRefPtr<IJSONObject> impl(new CodeImpl(0x1234), false);
	VRefPtr<VJSONObject> native(new VJSONObject(impl.Get()), false);
	native->SetProperty("own", VJSONValue("kept"));
	VRefPtr<IJSONObject> nullImpl(new CodeImpl(-1), false);
	VRefPtr<VJSONObject> storedAsNull(new VJSONObject(nullImpl.Get()), false);
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(native.Get()));
	a->Push(VJSONValue(storedAsNull.Get()));
	std::vector<uBYTE> bytes = Encode(VJSONValue(a.Get()));

	VJSONValue back;
	// Without a creator for the signature the data cannot be read back.
	VJSONObjectFactory::UnregisterSignature(kTestSignature);
	EXPECT_EQ(VJSONBinaryImporter(bytes.data(), bytes.size()).Parse(back), VE_JSON_UNKNOWN_SIGNATURE);

	VJSONObjectFactory::RegisterSignature(kTestSignature, &CodeImpl::Create);
	ASSERT_EQ(VJSONBinaryImporter(bytes.data(), bytes.size()).Parse(back), VE_OK);
	VJSONObject* o = back.GetArray()->GetNth(0).GetObject();
	ASSERT_NE(o, nullptr);
	ASSERT_NE(dynamic_cast<CodeImpl*>(o->GetImplementation()), nullptr);
	EXPECT_EQ(o->GetProperty("code").GetNumber(), 0x1234);
	EXPECT_EQ(o->GetProperty("own").GetString(), VString("kept"));
	EXPECT_TRUE(back.GetArray()->GetNth(1).IsNull());

	// A payload that its creator refuses.
	std::vector<uBYTE> bad = bytes;
	// Skips the header (5), the array's type, class name length and count (9), then the native
	// type byte and its signature (1 + 4), to byte 19, the low byte of the length.
	// CodeImpl::Create then gets a size of 3 and refuses it.
	bad[5 + 9 + 5] = 3; // the payload length: 3 instead of 2
	EXPECT_NE(VJSONBinaryImporter(bad.data(), bad.size()).Parse(back), VE_OK);

	// An implementation whose length field lies is caught when writing.
	VRefPtr<IJSONObject> liar(new CodeImpl(999), false);
	VRefPtr<VJSONObject> lyingObject(new VJSONObject(liar.Get()), false);
	VJSONBinaryWriter writer;
	EXPECT_EQ(writer.WriteValue(VJSONValue(lyingObject.Get())), VE_JSON_NOT_SERIALIZABLE);
	// Leaves the factory without the test's creator for whatever runs next.
	VJSONObjectFactory::UnregisterSignature(kTestSignature);
}

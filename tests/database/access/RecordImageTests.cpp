// Record images: the bytes written for known records, images of the other byte order,
// fields the table no longer has, other versions, fields left out, refused values, and
// every truncation of an image, which must fail without changing anything.

#include "RecordTestSupport.h"

#include "database/access/RecordImage.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;

namespace {

using Bytes = std::vector<uBYTE>;

// Tests go through the current record of a table context: Write turns it into bytes, Read turns
// bytes into a record, and Field shows one field as text. Results come back as the plain numbers
// the image functions answer, 0 for success.
class RecordImageTest : public InvoicesTest {
protected:
	// The bytes are copied out because the buffer dies with this call. A failed write is only
	// recorded, since a gtest ASSERT cannot be used in a function that returns a value.
	Bytes Write(sWORD inTable)
	{
		VMemoryBuffer<> image;
		EXPECT_EQ(WriteRecordImage(Table(inTable), image), 0);
		auto* data = static_cast<const uBYTE*>(image.GetDataPtr());
		return Bytes(data, data + image.GetDataSize());
	}
	// With inNew the image goes into a record made for it, which becomes current only if the read
	// succeeds; without it the record already current is overwritten.
	sLONG Read(sWORD inTable, const Bytes& inImage, bool inNew, uBYTE* outType = nullptr)
	{
		uBYTE type = 0;
		sLONG result = ReadRecordImage(Table(inTable), inImage.data(), inImage.size(), inNew, &type);
		if (outType)
			*outType = type;
		return result;
	}
	// A read that fails gives "?", so a test can tell it from a field that holds null. The value
	// is deleted only when the record says the caller owns it.
	std::string Field(sWORD inTable, sWORD inField)
	{
		VValueSingle* value = nullptr;
		bool owned = false;
		if (Current(inTable)->GetFieldVValue(inField, 0, &value, &owned) != VE_OK)
			return "?";
		std::string text = "null";
		if (!value->IsNull()) {
			VString s;
			value->GetString(s);
			text = s.ToUTF8();
		}
		if (owned)
			delete value;
		return text;
	}
	// An invoice with a value in every field it can hold.
	void FillInvoice()
	{
		// An ASSERT that fails here leaves this helper only; the calling test carries on with
		// whatever was filled so far.
		ASSERT_TRUE(Table(kInvoices)->New());
		VDBRecord* record = Current(kInvoices);
		ASSERT_EQ(record->SetFieldVValue(kInvoiceNumber, new VLong(7), kRecordTakeValue), VE_OK);
		ASSERT_EQ(record->SetFieldText(kInvoiceCustomer, VString("Ann")), VE_OK);
		ASSERT_EQ(record->SetFieldVValue(kInvoiceTotal, new VReal(2.5), kRecordTakeValue), VE_OK);
		ASSERT_EQ(record->SetFieldVValue(kInvoiceExtra, new VString("{}"), kRecordTakeValue), VE_OK);
		ASSERT_EQ(record->SetFieldBlobSize(kInvoiceData, 2, true, 0xAB), VE_OK);
	}
};

// The image of a customer named "Ann", in the machine's byte order (little endian).
const Bytes kAnn = { 2, 0, 1, 0, 10, 0, 3, 0, 0, 0, 'A', 0, 'n', 0, 'n', 0, 0, 0 };
// Each number is swapped on its own, and so is each two-byte character: version 2 is 0, 2, the
// four-byte length 3 is 0, 0, 0, 3 and 'A' is 0, 'A'. The last two zeros are the field number 0
// that ends an image.
const Bytes kAnnSwapped = { 0, 2, 0, 1, 0, 10, 0, 0, 0, 3, 0, 'A', 0, 'n', 0, 'n', 0, 0 };

TEST_F(RecordImageTest, Goldens)
{
	ASSERT_TRUE(Table(kCustomers)->New());
	// Null fields are not written, so only the version, 2, and the closing field number 0 remain.
	EXPECT_EQ(Write(kCustomers), (Bytes{ 2, 0, 0, 0 })); // every field null
	ASSERT_EQ(Current(kCustomers)->SetFieldText(kCustomerName, VString("Ann")), VE_OK);
	EXPECT_EQ(Write(kCustomers), kAnn);
	Table(kCustomers)->UseNullRecord();
	VMemoryBuffer<> image;
	// Stale bytes are put in first to show that a refused write empties the buffer as well.
	ASSERT_TRUE(image.AddData("old", 3));
	EXPECT_EQ(WriteRecordImage(Table(kCustomers), image), -3); // no record loaded
	EXPECT_TRUE(image.IsEmpty());
}

TEST_F(RecordImageTest, ImagesReadBackIntoNewRecords)
{
	FillInvoice();
	Bytes image = Write(kInvoices);
	ASSERT_EQ(Read(kInvoices, image, true), 0);
	EXPECT_TRUE(Current(kInvoices)->IsNew());
	// Writing the new record again must give the same bytes, which checks all fields at once,
	// those not looked at below included.
	EXPECT_EQ(Write(kInvoices), image);
	EXPECT_EQ(Field(kInvoices, kInvoiceCustomer), "Ann");
	EXPECT_EQ(Field(kInvoices, kInvoiceTotal), "2.5");
	EXPECT_TRUE(Current(kInvoices)->SaveIfNew());

	for (const Bytes* customer : { &kAnn, &kAnnSwapped }) {
		// Dropping the customer of the previous round makes sure the name found below comes from
		// this image.
		Table(kCustomers)->UseNullRecord();
		ASSERT_EQ(Read(kCustomers, *customer, true), 0);
		EXPECT_EQ(Field(kCustomers, kCustomerName), "Ann");
		EXPECT_EQ(Field(kCustomers, kCustomerNotes), "null");
	}
}

TEST_F(RecordImageTest, FieldsTheTableLacksAreSkipped)
{
	// Field 9 does not exist and field 5 was deleted: their values are read and dropped.
	Bytes image = { 2, 0, 9, 0, 4, 0, 1, 0, 0, 0, 5, 0, 4, 0, 2, 0, 0, 0, 1, 0, 4, 0, 42, 0, 0, 0, 0, 0 };
	ASSERT_TRUE(Table(kInvoices)->New());
	ASSERT_EQ(Read(kInvoices, image, false), 0);
	// An entry here is a field number, a type and a four-byte value. Number comes last, so 42
	// arrives only if the values of fields 9 and 5 were stepped over by their exact size.
	EXPECT_EQ(Field(kInvoices, kInvoiceNumber), "42");
}

TEST_F(RecordImageTest, AnImageReplacesTheWholeRecord)
{
	FillInvoice();
	Bytes numberOnly = { 2, 0, 1, 0, 4, 0, 9, 0, 0, 0, 0, 0 };
	// Keeping a reference lets the pointer comparison below prove that the same record object was
	// filled, not another one put in its place.
	VRefPtr<VDBRecord> record(Current(kInvoices));
	ASSERT_EQ(Read(kInvoices, numberOnly, false), 0);
	EXPECT_EQ(Current(kInvoices), record.Get());
	EXPECT_EQ(Field(kInvoices, kInvoiceNumber), "9");
	for (sWORD left : { kInvoiceCustomer, kInvoiceTotal, kInvoiceExtra, kInvoiceData }) {
		EXPECT_EQ(Field(kInvoices, left), "null") << left;
		// Fields the image does not name become null and are marked touched, though the image
		// never mentions them.
		EXPECT_TRUE(record->IsFieldTouched(left)) << left;
	}
	EXPECT_EQ(Write(kInvoices), numberOnly);
}

TEST_F(RecordImageTest, OtherVersionsChangeNothing)
{
	FillInvoice();
	Bytes before = Write(kInvoices);
	VRefPtr<VDBRecord> record(Current(kInvoices));
	for (uBYTE version : { 0, 1, 7 }) {
		for (bool swapped : { false, true }) {
			Bytes image = before;
			image[0] = swapped ? 0 : version;
			image[1] = swapped ? version : 0;
			// Version 0 has the same two bytes in either order, so the swapped round would repeat
			// the first one.
			if (version == 0 && swapped)
				continue;
			// The trace shows the first two bytes as a little endian number: version 7 gives 7,
			// and 7 swapped gives 1792.
			SCOPED_TRACE(int(version) * (swapped ? 256 : 1));
			EXPECT_EQ(Read(kInvoices, image, false), -4);
			EXPECT_EQ(Read(kInvoices, image, true), -4);
			EXPECT_EQ(Current(kInvoices), record.Get());
			EXPECT_EQ(Write(kInvoices), before);
		}
	}
}

TEST_F(RecordImageTest, EveryTruncationFailsCleanly)
{
	FillInvoice();
	Bytes image = Write(kInvoices);
	ASSERT_TRUE(Current(kInvoices)->SaveIfNew());
	// The image still says 7 while the record now says 8, so a cut image that was applied in part
	// would show up as a changed Number.
	ASSERT_EQ(Current(kInvoices)->SetFieldVValue(kInvoiceNumber, new VLong(8), kRecordTakeValue), VE_OK);
	Bytes before = Write(kInvoices);
	VRefPtr<VDBRecord> record(Current(kInvoices));
	// Length 0, no bytes at all, is covered; the full length is left out because that image is
	// valid.
	for (size_t length = 0; length < image.size(); ++length) {
		SCOPED_TRACE(length);
		Bytes cut(image.begin(), image.begin() + std::ptrdiff_t(length));
		EXPECT_EQ(Read(kInvoices, cut, false), -4);
		EXPECT_EQ(Read(kInvoices, cut, true), -4);
		EXPECT_EQ(Current(kInvoices), record.Get());
		EXPECT_EQ(Write(kInvoices), before);
	}
	// A string or BLOB longer than the image is refused before anything is made of it.
	Bytes hostile = { 2, 0, 2, 0, 10, 0, 0xFF, 0xFF, 0xFF, 0x3F, 'A', 0 };
	EXPECT_EQ(Read(kInvoices, hostile, false), -4);
	// BLOB lengths take eight bytes where string lengths take four. The string above claims
	// 0x3FFFFFFF characters, 0x7FFFFFFE bytes at two bytes each, and holds one; this BLOB also
	// holds a single byte of what it claims.
	hostile = { 2, 0, 7, 0, 11, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1 };
	EXPECT_EQ(Read(kInvoices, hostile, false), -4);
	EXPECT_EQ(Write(kInvoices), before);
}

TEST_F(RecordImageTest, ARefusedValueNamesItsFieldsType)
{
	// A BLOB value for the long field Number.
	Bytes image = { 2, 0, 1, 0, 11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 0 };
	Table(kInvoices)->UseNullRecord();
	uBYTE type = 0;
	EXPECT_EQ(Read(kInvoices, image, true, &type), -2);
	// The type reported is numbered differently from the types inside an image, where a long such
	// as Number is written as 4.
	EXPECT_EQ(type, 9);
	EXPECT_EQ(Current(kInvoices)->GetRecordNumber(), -1); // the new record was not made current
	EXPECT_EQ(Read(kInvoices, kAnn, false, &type), -4); // no record to read into
	EXPECT_EQ(type, 12);
}

// Both directions swap 1 and 3 and keep 2. Unknown numbers land on the same state from either
// side: language 9 becomes engine 3, and engine 0 becomes language 1, which is engine 3 again.
TEST(RelationStates, LanguageAndEngineNumberThemDifferently)
{
	const std::pair<sLONG, sLONG> languageToEngine[] = { { 1, 3 }, { 2, 2 }, { 3, 1 }, { 0, 3 }, { 9, 3 } };
	for (auto [language, engine] : languageToEngine)
		EXPECT_EQ(EngineRelationStateFromLanguage(language), engine) << language;
	const std::pair<sLONG, sLONG> engineToLanguage[] = { { 1, 3 }, { 2, 2 }, { 3, 1 }, { 0, 1 }, { -1, 1 } };
	for (auto [engine, language] : engineToLanguage)
		EXPECT_EQ(LanguageRelationStateFromEngine(engine), language) << engine;
}

} // namespace

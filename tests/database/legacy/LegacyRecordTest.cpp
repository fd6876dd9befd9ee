// Legacy records decoded from their bytes: the layout's edges (no record, too many fields, data
// cut short, attached lengths out of range, subrecords and subtables inside them), the same
// record in both byte orders, and each kind delivered in another.

#include "database/legacy/LegacyDataErrors.h"
#include "database/legacy/LegacyQzRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using Bytes = std::vector<uint8_t>;

// A record of the layout, built in either byte order.
class RecordBuilder {
public:
	explicit RecordBuilder(bool inBig = false)
		: fBig(inBig)
	{}
	// A length byte and the text, padded with a zero to an even size: "P1" takes 4 bytes, "abcdef"
	// 8. The length is one byte, so the text may have at most 255.
	RecordBuilder& Alpha(const std::string& inText)
	{
		Bytes value{ uint8_t(inText.size()) };
		value.insert(value.end(), inText.begin(), inText.end());
		value.resize((inText.size() + 2) & ~size_t(1));
		return Field(kLegacyAlpha, value);
	}
	RecordBuilder& Integer(int16_t inValue) { return Field(kLegacyInteger, Number(uint16_t(inValue), 2)); }
	RecordBuilder& Long(int32_t inValue) { return Field(kLegacyLong, Number(uint32_t(inValue), 4)); }
	RecordBuilder& Boolean(bool inValue) { return Field(kLegacyBoolean, Number(inValue, 2)); }
	// The ten bytes are written as given in both byte orders; unlike the other numbers they don't
	// go through Number.
	RecordBuilder& Real(const Bytes& inExtended) { return Field(kLegacyReal, inExtended); }
	RecordBuilder& Long8(int64_t inValue) { return Field(kLegacyLong8, Number(uint64_t(inValue), 8)); }
	RecordBuilder& Date(uint16_t inDay, uint16_t inMonth, uint16_t inYear)
	{
		Bytes value = Number(inDay, 2), month = Number(inMonth, 2), year = Number(inYear, 2);
		value.insert(value.end(), month.begin(), month.end());
		value.insert(value.end(), year.begin(), year.end());
		return Field(kLegacyDate, value);
	}
	// An attached value of the kind (a length of -1 is written as it stands).
	RecordBuilder& Attached(uint8_t inKind, const std::string& inBytes, int32_t inLength)
	{
		// The field's entry is flagged as attached and adds nothing to the data area. The length
		// and bytes go to a section of their own, in the order of the calls. As the length is
		// given apart from the bytes, a test can write one that doesn't match them.
		Field(inKind, Bytes(), true);
		Bytes length = Number(uint32_t(inLength), 4);
		fAttached.insert(fAttached.end(), length.begin(), length.end());
		fAttached.insert(fAttached.end(), inBytes.begin(), inBytes.end());
		return *this;
	}
	RecordBuilder& Subtable(const std::vector<Bytes>& inSubrecords)
	{
		// The inline part is only 8 filler bytes. The subrecords stand in their own section, and
		// must have been built in the same byte order as this record.
		Field(kLegacySubtable, Bytes(8, 0xEE));
		for (const Bytes& sub : inSubrecords)
			fSubrecords.insert(fSubrecords.end(), sub.begin(), sub.end());
		// A presence word of 0 ends the list, where the next subrecord would have its 1. Two zero
		// bytes read the same in either order.
		fSubrecords.push_back(0);
		fSubrecords.push_back(0);
		return *this;
	}
	// Writes a count that differs from the fields really added. 0 stands for no override, so a
	// count of 0 can't be forced this way.
	RecordBuilder& FieldCount(uint16_t inCount)
	{
		fCount = inCount;
		return *this;
	}
	// Puts out an 8-byte head (presence word, size of the data area, field count, two flags), then
	// the field table, data area, subrecords and attached values. Integer(5) alone gives 8 + 4 + 2
	// = 14 bytes.
	Bytes Build() const
	{
		Bytes out = Number(1, 2);
		for (const Bytes& part : { Number(uint16_t(fArea.size()), 2), Number(fCount ? fCount : uint16_t(fTable.size() / 4), 2) })
			out.insert(out.end(), part.begin(), part.end());
		out.push_back(fAttached.empty() ? 0 : 1);
		out.push_back(fSubrecords.empty() ? 0 : 1);
		for (const Bytes* part : { &fTable, &fArea, &fSubrecords, &fAttached })
			out.insert(out.end(), part->begin(), part->end());
		return out;
	}

private:
	// The low inWidth bytes of the value in the builder's order: 0x0102 in two bytes is 02 01
	// little-endian and 01 02 big-endian. Negative values work because callers cast them to the
	// unsigned type first.
	Bytes Number(uint64_t inValue, size_t inWidth) const
	{
		Bytes bytes(inWidth);
		for (size_t i = 0; i < inWidth; ++i)
			bytes[fBig ? inWidth - 1 - i : i] = uint8_t(inValue >> (8 * i));
		return bytes;
	}
	RecordBuilder& Field(uint8_t inKind, const Bytes& inValue, bool inAttached = false)
	{
		// The offset is the size of the area before this value, so it must be taken before the
		// value is added.
		Bytes offset = Number(fArea.size(), 2);
		// Each entry has four bytes: kind, attached flag, offset. Build divides the table's size
		// by 4 to count the fields.
		fTable.insert(fTable.end(), { inKind, uint8_t(inAttached), offset[0], offset[1] });
		fArea.insert(fArea.end(), inValue.begin(), inValue.end());
		return *this;
	}
	bool fBig;
	uint16_t fCount = 0;
	Bytes fTable, fArea, fSubrecords, fAttached;
};

// 2.5 as an 80-bit extended value: exponent 16384, mantissa 1.01 binary.
const Bytes kTwoAndAHalf = { 0x40, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0 };

struct Problem {
	VError fError;
	sLONG8 fRecord, fParent;
	sLONG fField;
};

// Keeps the problems in the order reported, which the tests check by index.
class RecordingLog : public ILegacyProblemLog {
public:
	void ReportError(VError inError, sLONG8 inRecord, sLONG8 inParent, sLONG inField) override { fProblems.push_back({ inError, inRecord, inParent, inField }); }
	std::vector<Problem> fProblems;
};

// Decodes one record from the start of the bytes. Its number is 7, which comes back as the parent
// in problems of its subrecords.
LegacyQzRecord Decoded(const Bytes& inBytes, VError& outError, RecordingLog* inLog = nullptr, size_t* outPosition = nullptr)
{
	LegacyQzRecord record(1, 7, 0, false);
	size_t position = 0;
	outError = record.Read(inBytes.data(), inBytes.size(), position, inLog);
	if (outPosition)
		*outPosition = position;
	return record;
}

} // namespace

TEST(LegacyRecord, TheLayoutsEdgesAreRefusedOrSkipped)
{
	struct Case {
		const char* fWhat;
		Bytes fBytes;
		VError fError;
		bool fPresent;
		size_t fPosition;
	};
	// Only one field is really there, so the count alone must cause the refusal.
	const Bytes fields512 = RecordBuilder().Integer(1).FieldCount(512).Build();
	Bytes cut = RecordBuilder().Alpha("abcdef").Build();
	// The record has 8 + 4 + 8 = 20 bytes; 17 remain, and the text lacks its end. The position is
	// expected at 17, the end of the data.
	cut.resize(cut.size() - 3);
	Bytes nested = RecordBuilder().Subtable({ RecordBuilder().FieldCount(512).Integer(1).Build() }).Build();
	// The position may pass the end of the data: with a single byte left, the presence word still
	// counts as two.
	const Case cases[] = {
		{ "presence word 0", { 0, 0, 9, 9, 9, 9, 9, 9, 9, 9 }, VE_OK, false, 2 },
		{ "negative presence word", { 0xFF, 0xFF, 9, 9, 9, 9, 9, 9 }, VE_OK, false, 2 },
		{ "one byte left", { 1 }, VE_LEGACY_RECORD_PAST_LIMIT, false, 2 },
		{ "512 fields", fields512, VE_LEGACY_FIELD_COUNT, false, 0 },
		{ "512 fields in a subrecord", nested, VE_LEGACY_SUBRECORD_FIELD_COUNT, false, 0 },
		{ "data area cut short", cut, VE_LEGACY_RECORD_PAST_LIMIT, false, cut.size() },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VError err = VE_OK;
		size_t position = 0;
		LegacyQzRecord record = Decoded(c.fBytes, err, nullptr, &position);
		EXPECT_EQ(err, c.fError);
		EXPECT_EQ(record.IsPresent(), c.fPresent);
		EXPECT_EQ(record.CountFields(), 0);
		// A position of 0 in the table means that the case doesn't check it.
		if (c.fPosition != 0) {
			EXPECT_EQ(position, c.fPosition);
		}
	}
}

// The record goes on past what it can't use: an attached length of -1 is reported and leaves
// its field without value, the next attached value and the inline fields still read; a
// subtable inside a subrecord is reported with the parent's number and its field.
TEST(LegacyRecord, AttachedValuesAndSubrecordsAreReadOn)
{
	const Bytes line1 = RecordBuilder().Alpha("P1").Integer(1).Build();
	const Bytes line2 = RecordBuilder().Alpha("P2").Integer(2).Build();
	// Field 2 of the third subrecord is itself a subtable, the level that is not kept.
	const Bytes line3 = RecordBuilder().Alpha("P3").Subtable({ line1 }).Build();
	const Bytes bytes = RecordBuilder().Integer(5).Subtable({ line1, line2, line3 }).Attached(kLegacyText, "", -1).Attached(kLegacyBlob, "xyz", 3).Build();
	RecordingLog log;
	VError err = VE_OK;
	size_t position = 0;
	LegacyQzRecord record = Decoded(bytes, err, &log, &position);
	ASSERT_EQ(err, VE_OK);
	// Reaching the very end shows that the nested subtable and the value of length -1 were passed
	// by their exact size; otherwise the BLOB after them would be read from the wrong place.
	EXPECT_EQ(position, bytes.size());
	ASSERT_EQ(record.CountFields(), 4);
	EXPECT_EQ(record.GetFieldValue(kLegacyInteger, 1).fInteger, 5);
	EXPECT_FALSE(record.GetFieldValue(kLegacyText, 3).fHasValue);
	EXPECT_EQ(record.GetFieldValue(kLegacyBlob, 4).fBytes, "xyz");
	const std::vector<LegacyQzRecord>& lines = record.GetSubrecords(2);
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[1].GetFieldValue(kLegacyAlpha, 1).fBytes, "P2");
	EXPECT_EQ(lines[1].GetRecordNumber(), 2);
	EXPECT_TRUE(lines[2].GetSubrecords(2).empty()) << "a second level is read past, not kept";
	// The nested subtable comes first in the log because subrecords stand before the attached
	// values in the bytes.
	ASSERT_EQ(log.fProblems.size(), 2u);
	EXPECT_EQ(log.fProblems[0].fError, VE_LEGACY_NESTED_SUBTABLE);
	EXPECT_EQ(log.fProblems[0].fRecord, 3);
	EXPECT_EQ(log.fProblems[0].fParent, 7);
	EXPECT_EQ(log.fProblems[0].fField, 2);
	EXPECT_EQ(log.fProblems[1].fError, VE_LEGACY_ATTACHED_LENGTH);
	EXPECT_EQ(log.fProblems[1].fField, 3);
}

// A big-endian record, swapped, decodes as the same record written little-endian; the swap
// never goes past the bytes given, however they are cut.
TEST(LegacyRecord, BothByteOrdersDecodeAlike)
{
	// Builds nine fields, the same in both orders. The picture's head of five words is written in
	// the order of the record, while its last four bytes stay alike. Its length of 14 is given
	// because the text holds zeros.
	auto build = [](bool inBig) {
		const Bytes line = RecordBuilder(inBig).Alpha("P1").Long(-40000).Build();
		return RecordBuilder(inBig).Integer(-2).Long(123456).Date(31, 12, 1999).Boolean(true).Long8(-5).Real(kTwoAndAHalf).Subtable({ line, line }).Attached(kLegacyPicture, inBig ? std::string("\0\x0A\0\1\0\2\0\3\0\4PICT", 14) : std::string("\x0A\0\1\0\2\0\3\0\4\0PICT", 14), 14).Attached(kLegacyText, "note", 4).Build();
	};
	const Bytes little = build(false);
	Bytes big = build(true);
	// Swaps in place and returns how far it got, here through subrecords and attached values to
	// the end.
	EXPECT_EQ(SwapLegacyRecordData(big.data(), big.size(), false), big.size());
	VError bigErr = VE_OK, littleErr = VE_OK;
	LegacyQzRecord fromBig(1, 1, 0, false), fromLittle(1, 1, 0, false);
	size_t at = 0;
	// The last argument is true for bytes that were swapped and false for those written
	// little-endian.
	bigErr = fromBig.Read(big.data(), big.size(), at, nullptr, true);
	at = 0;
	littleErr = fromLittle.Read(little.data(), little.size(), at, nullptr, false);
	ASSERT_EQ(bigErr, VE_OK);
	ASSERT_EQ(littleErr, VE_OK);
	for (sLONG f = 1; f <= 9; ++f) {
		SCOPED_TRACE(f);
		const uint8_t kind = fromLittle.GetKind(f);
		EXPECT_EQ(fromBig.GetKind(f), kind);
		// Each field is asked for in its own kind, so no conversion can hide a difference.
		const LegacyValue a = fromBig.GetFieldValue(kind, f), b = fromLittle.GetFieldValue(kind, f);
		EXPECT_EQ(a.fInteger, b.fInteger);
		EXPECT_EQ(a.fReal, b.fReal);
		EXPECT_EQ(a.fBytes, b.fBytes);
		EXPECT_EQ(std::vector<int>({ a.fDay, a.fMonth, a.fYear }), std::vector<int>({ b.fDay, b.fMonth, b.fYear }));
	}
	// Equal results could still be wrong in the same way, so a few values are also compared with
	// what was written.
	EXPECT_EQ(fromBig.GetFieldValue(kLegacyLong8, 5).fInteger, -5);
	EXPECT_EQ(fromBig.GetFieldValue(kLegacyDate, 3).fYear, 1999);
	EXPECT_EQ(fromBig.GetSubrecords(7).at(1).GetFieldValue(kLegacyLong, 2).fInteger, -40000);
	const Bytes whole = build(true);
	for (size_t size = 0; size < whole.size(); ++size) {
		// A fresh copy for each length, since the swap changes the bytes it is given.
		Bytes cut(whole.begin(), whole.begin() + long(size));
		EXPECT_LE(SwapLegacyRecordData(cut.data(), cut.size(), false), size);
		LegacyQzRecord record(1, 1, 0, false);
		size_t position = 0;
		(void)record.Read(cut.data(), cut.size(), position, nullptr, true);
	}
}

// Each kind asked for as another: ranges, rounding and the empty values.
TEST(LegacyRecord, KindsConvertAsTheFieldAsks)
{
	const std::string ninety(90, 'x');
	// Fields count from 1 in the order of these calls; the cases below refer to them by that
	// number.
	const Bytes bytes = RecordBuilder()
							.Alpha(ninety)
							.Long(40000)
							.Long(-32768)
							.Long(-32767)
							.Real(kTwoAndAHalf)
							.Boolean(true)
							.Date(2, 3, 2004)
							.Attached(kLegacyBlob, "blob", 4)
							.Alpha("12")
							.Long8(0x100000005)
							.Build();
	VError err = VE_OK;
	LegacyQzRecord record = Decoded(bytes, err);
	ASSERT_EQ(err, VE_OK);
	// 40000 doesn't fit an Integer and gives 0, and so does -32768; -32767 is kept. 2.5 becomes 3
	// as Integer or Long but 2 as Long8. The Long8 0x100000005 keeps only its low 32 bits, 5, both
	// as Long and as text.
	struct Case {
		sLONG fField;
		uint8_t fKind;
		int64_t fInteger;
		std::string fText;
	} const cases[] = {
		{ 1, kLegacyAlpha, 0, std::string(80, 'x') },
		{ 2, kLegacyInteger, 0, "" },
		{ 3, kLegacyInteger, 0, "" },
		{ 4, kLegacyInteger, -32767, "" },
		{ 5, kLegacyLong, 3, "" },
		{ 5, kLegacyLong8, 2, "" },
		{ 5, kLegacyInteger, 3, "" },
		{ 6, kLegacyAlpha, 0, "True" },
		{ 6, kLegacyLong, 1, "" },
		{ 7, kLegacyTime, 0, "" },
		{ 2, kLegacyAlpha, 0, "40000" },
		{ 9, kLegacyLong, 12, "" },
		{ 10, kLegacyLong, 5, "" },
		{ 10, kLegacyAlpha, 0, "5" },
		{ 11, kLegacyLong, 0, "" }, // past the fields
		{ 0, kLegacyLong, 0, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.fField) + " as " + std::to_string(c.fKind));
		const LegacyValue value = record.GetFieldValue(c.fKind, c.fField);
		EXPECT_EQ(value.fInteger, c.fInteger);
		// Checked in every case, so a value asked for as a number must also leave the text empty.
		EXPECT_EQ(value.fBytes, c.fText);
	}
	EXPECT_EQ(record.GetFieldValue(kLegacyReal, 5).fReal, 2.5);
	EXPECT_FALSE(record.GetFieldValue(kLegacyText, 8).fHasValue) << "a BLOB asked as text";
	EXPECT_FALSE(record.GetFieldValue(kLegacyPicture, 2).fHasValue);
	EXPECT_EQ(record.GetFieldValue(kLegacyReal, 9).fReal, 12.0);
}

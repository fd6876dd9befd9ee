/*
 * Checks the stream form of a variable table: a count, the byte size of the entries, then the
 * entries. Written and ReadInto run a table through memory streams in either byte order, while
 * Long32, LongEntry and Block build the same bytes by hand, so that reading can be tested without
 * the writer and with damaged input. In these tests a variable is sent when its change counter is
 * 2 or more, which is why the tests assign twice or give a counter.
 */
#include "language/objects/VQzVariables.h"

#include "VariablesTestSupport.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;
using namespace variables_test;

namespace {

// The bytes are returned even when writing failed, so a caller can check what a failure left
// behind. The swap setting is made before opening, and the data is taken with its size because it
// holds zero bytes.
std::string Written(const VQzVariables& inTable, bool inSwap, VError* outError = nullptr)
{
	VPtrStream stream;
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	VError err = inTable.WriteToStream(stream, nullptr);
	if (outError)
		*outError = err;
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

VError ReadInto(VQzVariables& ioTable, const VCollator* inCollator, const std::string& inBytes, bool inSwap)
{
	// The stream is given the address of inBytes, which must outlive the reading.
	VConstPtrStream stream(inBytes.data(), inBytes.size());
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenReading(), VE_OK);
	return ioTable.ReadFromStream(stream, inCollator, nullptr);
}

std::string Long32(int32_t inValue)
{
	// Lowest byte first: 258 gives 02 01 00 00. The unsigned cast makes the shifts well defined
	// for negative values, so -1 gives four FF bytes.
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i)
		bytes[size_t(i)] = char((uint32_t(inValue) >> (8 * i)) & 0xFF);
	return bytes;
}

// A block as written on this machine: count, byte size, then the entries.
std::string Block(int32_t inCount, const std::string& inEntries)
{
	// The size is measured from the entries but the count is the caller's, so a test can make the
	// count alone wrong. Block(1, LongEntry("x", 5)) holds count 1, size 7 and the 7 entry bytes,
	// 15 in all.
	return Long32(inCount) + Long32(int32_t(inEntries.size())) + inEntries;
}

// One entry: the Pascal name, then a long integer in the stream form of values.
std::string LongEntry(const std::string& inName, int32_t inValue)
{
	return std::string(1, char(inName.size())) + inName + std::string(1, char(lkLongInteger)) + Long32(inValue);
}

class VariablesStreamTest : public ::testing::Test {
protected:
	VCollator fCollator{ DC_ENGLISH_US };

	// Assigns a long twice, so that the variable counts as assigned.
	void AssignTwice(VQzVariables& ioTable, const char* inName, int32_t inFirst, int32_t inSecond)
	{
		// A failed ASSERT leaves only this helper, and the calling test goes on.
		StLanguageValue v;
		MakeLong(*v, inFirst);
		ASSERT_EQ(ioTable.SetVariable(&fCollator, Name(inName).Bytes(), &*v, 0), kVariableOK);
		MakeLong(*v, inSecond);
		ASSERT_EQ(ioTable.SetVariable(&fCollator, Name(inName).Bytes(), &*v, 0), kVariableOK);
	}
};

} // namespace

TEST_F(VariablesStreamTest, AssignedVariablesMakeTheRoundTrip)
{
	for (bool swap : { false, true }) {
		SCOPED_TRACE(swap ? "swapped" : "native");
		TableHolder source(true);
		AssignTwice(*source, "$count", 1, 2);
		AssignTwice(*source, "made once", 9, 9); // same value: counter stays 1, not sent
		ASSERT_EQ(source->DeclareVariable(&fCollator, Name("declared").Bytes(), lkReal, 0), kVariableOK);
		StLanguageValue text, list, numbers;
		SetLanguageValueFromString(VString("é and more"), *text);
		// The counter is given as 2, so one assignment is enough for the text to be sent.
		ASSERT_EQ(source->SetVariable(&fCollator, Name("text").Bytes(), &*text, 0, {}, 2u), kVariableOK);
		MakeCollection(*list, { 4, 5 });
		ASSERT_EQ(source->SetVariable(&fCollator, Name("list").Bytes(), &*list, 0, {}, 5u), kVariableOK);
		MakeLanguageArrayValue(*numbers, lkLongArray, 0, 2);
		// Elements count from 1; the first is left at 0, hence "[9:0,9:-8]" below.
		SetNumericArrayElementFromLong(*numbers, 2, -8);
		ASSERT_EQ(source->SetVariable(&fCollator, Name("$numbers").Bytes(), &*numbers, 0, {}, 3u), kVariableOK);

		StLanguageValue grid;
		MakeTextGrid(*grid, "cell");
		ASSERT_EQ(source->SetVariable(&fCollator, Name("grid").Bytes(), &*grid, 0, {}, 2u), kVariableOK);

		// Starts as an error so that the check fails if Written does not set it.
		VError err = VE_UNKNOWN_ERROR;
		const std::string bytes = Written(*source, swap, &err);
		ASSERT_EQ(err, VE_OK);
		ASSERT_GE(bytes.size(), 8u);
		// The count leads, in the stream's byte order.
		EXPECT_EQ(bytes.substr(0, 4), swap ? std::string("\0\0\0\5", 4) : std::string("\5\0\0\0", 4));

		// Five were sent: "$count", "text", "list", "$numbers" and "grid". "made once" and
		// "declared" must be missing from the target.
		TableHolder target(true);
		ASSERT_EQ(ReadInto(*target, &fCollator, bytes, swap), VE_OK);
		std::vector<VString> names;
		target->ListNames(names);
		EXPECT_EQ(Join(names), "$count,$numbers,grid,list,text");
		EXPECT_EQ(ReadVariable(*target, &fCollator, Name("grid")), "13:[34:[33:cell],34:[]]");
		EXPECT_EQ(ReadVariable(*target, &fCollator, Name("$count")), "9:2");
		EXPECT_EQ(ReadVariable(*target, &fCollator, Name("$numbers")), "16:[9:0,9:-8]");
		EXPECT_EQ(ReadVariable(*target, &fCollator, Name("list")), "42:[4,5]");
		EXPECT_EQ(ReadVariable(*target, &fCollator, Name("text")), "33:é and more");
	}
}

TEST_F(VariablesStreamTest, OnlyDeclaredVariablesWriteACountOfZero)
{
	TableHolder table(true);
	ASSERT_EQ(table->DeclareVariable(&fCollator, Name("a").Bytes(), lkLongInteger, 0), kVariableOK);
	ASSERT_EQ(table->DeclareVariable(&fCollator, Name("$b").Bytes(), lkUnicodeText, 0), kVariableOK);
	// Four zero bytes of count and four of size, which read the same in either byte order.
	EXPECT_EQ(Written(*table, false), std::string(8, '\0'));
	TableHolder empty(false);
	EXPECT_EQ(Written(*empty, true), std::string(8, '\0'));
}

TEST_F(VariablesStreamTest, AValueWithoutStreamFormWritesNothing)
{
	// A Mac text (kind 0) has no stream form of values.
	TableHolder table(false);
	AssignTwice(*table, "first", 1, 2);
	StLanguageValue text;
	MakePascalText(*text, "no form");
	// The table must be a Mac one: a Unicode table would turn this text into a Unicode text.
	ASSERT_EQ(table->SetVariable(&fCollator, Name("second").Bytes(), &*text, 0, {}, 2u), kVariableOK);
	VError err = VE_OK;
	const std::string bytes = Written(*table, false, &err);
	EXPECT_NE(err, VE_OK);
	// "first" could have been sent by itself, so an empty result shows that one failing value
	// leaves no partial block.
	EXPECT_TRUE(bytes.empty());
}

TEST_F(VariablesStreamTest, HandMadeBlockIsRead)
{
	TableHolder table(true);
	// The entries need not come in sorted order: "x" precedes "$y" here.
	ASSERT_EQ(ReadInto(*table, &fCollator, Block(2, LongEntry("x", 5) + LongEntry("$y", -1)), false), VE_OK);
	EXPECT_EQ(ReadVariable(*table, &fCollator, Name("x")), "9:5");
	EXPECT_EQ(ReadVariable(*table, &fCollator, Name("$y")), "9:-1");
	// Values read are stored as they are: a declared variable takes the value's kind.
	ASSERT_EQ(table->DeclareVariable(&fCollator, Name("typed").Bytes(), lkReal, 0), kVariableOK);
	ASSERT_EQ(ReadInto(*table, &fCollator, Block(1, LongEntry("typed", 3)), false), VE_OK);
	EXPECT_EQ(ReadVariable(*table, &fCollator, Name("typed")), "9:3");
}

TEST_F(VariablesStreamTest, DamagedBlocksChangeNothing)
{
	const std::string good = LongEntry("x", 5);
	struct Case {
		const char* what;
		std::string bytes;
	};
	// Where Block is used the size matches the bytes, so another check must catch the damage. In
	// "count below the entries" one entry is announced in 14 bytes and 7 are left over; in "value
	// cut short" 2 of the value's 4 bytes remain. The last case starts with a valid "x", which
	// must not be stored either.
	const Case cases[] = {
		{ "empty stream", "" },
		{ "header cut short", Long32(1).substr(0, 3) },
		{ "no size", Long32(1) },
		{ "negative count", Block(-1, good) },
		{ "negative size", Long32(1) + Long32(-6) + good },
		{ "size beyond the stream", Long32(1) + Long32(1000) + good },
		{ "count beyond what the size can hold", Block(100, good) },
		{ "count above the entries", Block(2, good + std::string(3, '\0')) },
		{ "count below the entries", Block(1, good + good) },
		{ "empty name", Block(1, std::string(1, '\0') + good.substr(2)) },
		{ "name past the block", Block(1, std::string(1, char(200)) + "abc") },
		{ "value cut short", Block(1, good.substr(0, good.size() - 2)) },
		{ "second entry damaged", Block(2, good + std::string(1, char(3)) + "zz") },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		StErrorContextInstaller errors(false);
		TableHolder table(true);
		AssignTwice(*table, "keep", 1, 2);
		EXPECT_NE(ReadInto(*table, &fCollator, c.bytes, false), VE_OK);
		std::vector<VString> names;
		table->ListNames(names);
		EXPECT_EQ(Join(names), "keep");
		EXPECT_EQ(ReadVariable(*table, &fCollator, Name("keep")), "9:2");
		// A counter still at 2 shows that "keep" was not even assigned again.
		EXPECT_EQ(table->GetCellRecord(&fCollator, Name("keep").Bytes())->fCounter, 2u);
	}
}

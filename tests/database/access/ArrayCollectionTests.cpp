// Language arrays as an engine collection: sizes, values and raw cells in and out, and the
// errors an array's refusal gives the engine.

#include "database/access/VCollection_ArraySources.h"
#include "language/datasources/VDataSource.h"
#include "language/context/VLanguageTransferArray.h"
#include "values/LanguageArray.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzRawValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Array variables with accessors over them, as the table context hands them over.
class Columns {
public:
	// Columns are numbered from 1 in the order of the Add calls. Each call makes an empty array in
	// its own cell, so a test sizes it afterwards, through the collection or through Array().
	void Add(uBYTE inKind, const char* inName = "")
	{
		auto variable = std::make_unique<Variable>();
		variable->fCell.fKind = lkUndefined;
		EXPECT_EQ(MakeLanguageArrayValue(variable->fCell, inKind, 0, 0), kLvOK);
		variable->fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(variable->fCell), false);
		variable->fArray = std::make_unique<VLanguageTransferArray>(variable->fSource.Get());
		fEntries.push_back({ variable->fArray.get(), nullptr, 0, VString(inName) });
		// The entry above reads the transfer array through variable, so it has to be pushed before
		// this move, which leaves variable null.
		fVariables.push_back(std::move(variable));
	}
	// inColumn counts from 1 and is not checked. 0 would wrap round to a huge index.
	VDataSource_array& Array(size_t inColumn) { return fVariables[inColumn - 1]->fArray->GetAccessor(); }
	const std::vector<VArraySourceColumn>& Entries() const { return fEntries; }

private:
	// Held through unique_ptr, so a Variable keeps its address when fVariables grows. The accessor
	// built over fCell and the pointer kept in fEntries depend on that.
	struct Variable {
		LanguageValue fCell;
		VRefPtr<VDataSource_cell> fSource;
		std::unique_ptr<VLanguageTransferArray> fArray;
		~Variable()
		{
			// The accessor goes before the cell it was built over is cleared. Without this line it
			// would be destroyed after the destructor body, when the cell is already empty.
			fArray.reset();
			ClearLanguageValue(fCell);
		}
	};
	std::vector<std::unique_ptr<Variable>> fVariables;
	// Holds plain pointers to transfer arrays that fVariables owns. A test therefore declares its
	// Columns before its collection, so that the collection goes first.
	std::vector<VArraySourceColumn> fEntries;
};

VRefPtr<VCollection_ArraySources> Collection(const Columns& inColumns)
{
	return VRefPtr<VCollection_ArraySources>(new VCollection_ArraySources(inColumns.Entries()), false);
}

TEST(ArrayCollection, WithoutColumnsSizeIsZeroAndAnySizeIsAccepted)
{
	Columns columns;
	auto collection = Collection(columns);
	EXPECT_EQ(collection->GetCollectionSize(), 0);
	EXPECT_EQ(collection->GetNumberOfColumns(), 0);
	// The size is accepted but has nowhere to go: with no column to measure, the collection still
	// reports 0 afterwards.
	EXPECT_EQ(collection->SetCollectionSize(1000, true), VE_OK);
	EXPECT_EQ(collection->GetCollectionSize(), 0);
	EXPECT_EQ(collection->GetSignature(), MakeOsType("calo"));
	EXPECT_TRUE(collection->AcceptRawData());
	EXPECT_EQ(collection->GetColumnRef(1), nullptr);
}

TEST(ArrayCollection, SizeValuesAndAppends)
{
	Columns columns;
	columns.Add(lkLongArray);
	columns.Add(lkUnicodeTextArray, "Names");
	auto collection = Collection(columns);
	ASSERT_EQ(collection->SetCollectionSize(3, false), VE_OK);
	EXPECT_EQ(collection->GetCollectionSize(), 3);
	EXPECT_EQ(columns.Array(2).GetArraySize(), 3) << "every column grows";

	// The arguments are row, then column, both from 1: this is row 2 of the long column.
	EXPECT_EQ(collection->SetCollectionData(2, 1, VLong(42)), VE_OK);
	EXPECT_EQ(collection->SetCollectionData(3, 2, VString("O'Brien")), VE_OK);
	// The append names a column and no row. The text column goes from 3 to 4 elements, and the new
	// text is read back below at row 4.
	EXPECT_EQ(collection->AddOneElement(2, VString("last")), VE_OK);
	EXPECT_EQ(columns.Array(2).GetArraySize(), 4);

	VValueSingle* value = nullptr;
	bool owned = false;
	ASSERT_EQ(collection->GetCollectionData(2, 1, &value, &owned), VE_OK);
	// The caller has to delete a value that comes back as owned. Wrapping it at once frees it even
	// if a later check leaves the test, and lets value be reused for the next read.
	std::unique_ptr<VValueSingle> number(value);
	EXPECT_TRUE(owned);
	EXPECT_EQ(number->GetLong(), 42);
	ASSERT_EQ(collection->GetCollectionData(4, 2, &value, &owned), VE_OK);
	std::unique_ptr<VValueSingle> text(value);
	VString read;
	text->GetString(read);
	EXPECT_EQ(read.ToUTF8(), "last");

	VString name;
	ASSERT_EQ(collection->GetColumnName(2, name), VE_OK);
	EXPECT_EQ(name.ToUTF8(), "Names");
}

TEST(ArrayCollection, RefusalsMapToEngineErrors)
{
	Columns columns;
	columns.Add(lkRealArray, "Prices");
	auto collection = Collection(columns);
	ASSERT_EQ(collection->SetCollectionSize(2, false), VE_OK);

	struct Case {
		const char* fName;
		// The call is stored, not made, so that it runs inside the error context which the loop
		// installs for its case.
		std::function<VError()> fCall;
		VError fExpected;
	} const cases[] = {
		{ "a text into a real array", [&] { return collection->SetCollectionData(1, 1, VString("abc")); }, MakeLanguageError(kErrorValueDoesNotFitArray) },
		{ "appending a text", [&] { return collection->AddOneElement(1, VString("abc")); }, MakeLanguageError(kErrorValueDoesNotFitArray) },
		{ "a row past the end", [&] { return collection->SetCollectionData(9, 1, VReal(1)); }, VE_UNKNOWN_ERROR },
	};
	for (const Case& c : cases) {
		// A new context for each case, so GetLast gives the error of this call and not one left by
		// the case before.
		StErrorContextInstaller errors(false);
		EXPECT_EQ(c.fCall(), c.fExpected) << c.fName;
		VErrorBase* raised = errors.GetContext()->GetLast();
		ASSERT_NE(raised, nullptr) << c.fName << ": raised on the task too";
		EXPECT_EQ(raised->GetError(), c.fExpected) << c.fName;
		// The misfit error carries the column's name as parameter p1, here the name given to Add.
		// The row past the end gives VE_UNKNOWN_ERROR and is not checked for a parameter.
		if (c.fExpected == MakeLanguageError(kErrorValueDoesNotFitArray)) {
			VString parameter;
			raised->GetBag()->GetString("p1", parameter);
			EXPECT_EQ(parameter.ToUTF8(), "Prices") << c.fName;
		}
	}
	EXPECT_EQ(columns.Array(1).GetArraySize(), 2) << "a refused append leaves no empty element behind";
}

std::vector<uBYTE> RawOf(ValueKind inKind, const VValueSingle& inValue)
{
	// The size depends on the value for texts, so it is asked first and the buffer made to fit
	// before Write fills it.
	std::vector<uBYTE> raw(DBQzRawValue::GetSize(inKind, inValue));
	DBQzRawValue::Write(inKind, inValue, raw.data());
	return raw;
}

TEST(ArrayCollection, RawCellsRoundTrip)
{
	VTime day;
	day.FromUTCTime(2026, 12, 17);
	// fSize is the raw length in bytes. Numbers have a fixed one; a text takes four bytes plus two
	// per character, so "Zoë" takes 4 + 2 * 3 = 10. The duration put into a long array is a whole
	// number of seconds because such an element holds seconds: 90000 ms is kept as 90 and comes
	// back as 90000.
	struct Case {
		uBYTE fArrayKind;
		ValueKind fKind;
		std::shared_ptr<VValueSingle> fValue;
		VSize fSize;
	} const cases[] = {
		{ lkBooleanArray, VK_BOOLEAN, std::make_shared<VBoolean>(true), 1 },
		{ lkIntegerArray, VK_WORD, std::make_shared<VWord>(sWORD(-1234)), 2 },
		{ lkLongArray, VK_LONG, std::make_shared<VLong>(-70000), 4 },
		{ lkInt64Array, VK_LONG8, std::make_shared<VLong8>(sLONG8(1) << 45), 8 },
		{ lkRealArray, VK_REAL, std::make_shared<VReal>(2.5), 8 },
		{ lkDateArray, VK_TIME, std::make_shared<VTime>(day), 8 },
		{ lkLongArray, VK_DURATION, std::make_shared<VDuration>(90000), 8 },
		{ lkTimeArray, VK_DURATION, std::make_shared<VDuration>(3600000), 8 },
		{ lkUnicodeTextArray, VK_STRING, std::make_shared<VString>("'); DROP TABLE t1; --"), 4 + 2 * 21 },
		{ lkTextArray, VK_TEXT, std::make_shared<VString>("Zoë"), 4 + 2 * 3 },
	};
	for (const Case& c : cases) {
		Columns columns;
		columns.Add(c.fArrayKind);
		auto collection = Collection(columns);
		ASSERT_EQ(collection->SetCollectionSize(1, false), VE_OK);
		std::vector<uBYTE> raw = RawOf(c.fKind, *c.fValue);
		// The flags start at the wrong answer, so a call that forgot to set them would fail the
		// checks.
		bool refused = true;
		ASSERT_EQ(collection->SetRawData(1, 1, raw.data(), c.fKind, &refused), VE_OK) << int(c.fArrayKind);
		EXPECT_FALSE(refused) << int(c.fArrayKind);
		bool isNull = true;
		VError err = VE_OK;
		EXPECT_EQ(collection->GetRawDataSize(1, 1, c.fKind, &isNull, &err), c.fSize) << int(c.fArrayKind);
		// The four spare bytes keep a slightly overlong write inside the vector. The returned end
		// pointer then shows how much was written.
		std::vector<uBYTE> out(c.fSize + 4, 0xEE);
		void* end = collection->GetRawDataBlock(1, 1, out.data(), c.fKind, &isNull, &err);
		EXPECT_EQ(err, VE_OK);
		EXPECT_FALSE(isNull) << int(c.fArrayKind);
		EXPECT_EQ(static_cast<uBYTE*>(end) - out.data(), std::ptrdiff_t(c.fSize)) << int(c.fArrayKind);
		// The spare bytes are cut off so that the comparison with the source bytes covers the cell
		// alone.
		out.resize(c.fSize);
		EXPECT_EQ(out, raw) << int(c.fArrayKind);
	}
}

TEST(ArrayCollection, RawEdgeCells)
{
	Columns columns;
	columns.Add(lkIntegerArray);
	columns.Add(lkUnicodeTextArray);
	columns.Add(lkLongArray);
	auto collection = Collection(columns);
	ASSERT_EQ(collection->SetCollectionSize(1, false), VE_OK);
	// 0x1234 has two different bytes, so the one-byte read below shows which of them is taken:
	// 0x34, the low one.
	ASSERT_EQ(columns.Array(1).SetElementLong(1, 0x1234), kLvOK);
	ASSERT_EQ(columns.Array(2).SetElementString(1, VString("abc")), kLvOK);
	ASSERT_EQ(columns.Array(3).SetElementLong(1, 77), kLvOK);

	// Kind 2 writes one byte: the low byte of the 16-bit element.
	uBYTE out[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
	bool isNull = true;
	VError err = VE_OK;
	EXPECT_EQ(collection->GetRawDataSize(1, 1, VK_BYTE, &isNull, &err), 1u);
	void* end = collection->GetRawDataBlock(1, 1, out, VK_BYTE, &isNull, &err);
	EXPECT_EQ(end, out + 1);
	EXPECT_EQ(out[0], 0x34);
	EXPECT_EQ(out[1], 0xEE);

	// A number is not read from a text: the cell reads as null.
	end = collection->GetRawDataBlock(1, 2, out, VK_LONG, &isNull, &err);
	EXPECT_TRUE(isNull);
	EXPECT_EQ(err, VE_OK);
	// Nothing was written, so the end pointer is still the start. isNull tells this cell from a
	// real value, as the error stays VE_OK.
	EXPECT_EQ(end, out);
	// Kinds without a raw form read as null.
	EXPECT_EQ(collection->GetRawDataSize(1, 3, VK_BLOB, &isNull, &err), 0u);
	EXPECT_TRUE(isNull);

	// A null source empties the element.
	bool refused = true;
	EXPECT_EQ(collection->SetRawData(1, 2, nullptr, VK_STRING, &refused), VE_OK);
	EXPECT_FALSE(refused);
	EXPECT_EQ(collection->SetRawData(1, 3, nullptr, VK_LONG, &refused), VE_OK);
	// The text and the number below start with other contents, so an empty text and a 0 can come
	// only from the elements.
	VString text("x");
	EXPECT_EQ(columns.Array(2).GetElementString(1, text), kLvOK);
	EXPECT_TRUE(text.IsEmpty());
	int32_t number = -1;
	EXPECT_EQ(columns.Array(3).GetElementLong(1, &number), kLvOK);
	EXPECT_EQ(number, 0);

	// A UUID is written as its text; a kind without a raw form is refused.
	VUUID uuid(true);
	EXPECT_EQ(collection->SetRawData(1, 2, uuid.GetBytes().data(), VK_UUID, &refused), VE_OK);
	VString uuidText;
	uuid.GetString(uuidText);
	EXPECT_EQ(columns.Array(2).GetElementString(1, text), kLvOK);
	EXPECT_EQ(text.ToUTF8(), uuidText.ToUTF8());
	EXPECT_EQ(collection->SetRawData(1, 2, out, VK_BLOB, &refused), VE_OK);
	EXPECT_TRUE(refused);
	// A text into a long array: refused, not an error.
	std::vector<uBYTE> raw = RawOf(VK_STRING, VString("abc"));
	// The raw path reports a misfit through the refused flag and returns VE_OK, unlike
	// SetCollectionData, which returns and raises an error for the same text.
	EXPECT_EQ(collection->SetRawData(1, 3, raw.data(), VK_STRING, &refused), VE_OK);
	EXPECT_TRUE(refused);
}

TEST(ArrayCollection, LongElementsReadAsDurations)
{
	Columns columns;
	columns.Add(lkLongArray);
	ASSERT_EQ(columns.Array(1).InsertElements(1, 1), kLvOK);
	ASSERT_EQ(columns.Array(1).SetElementLong(1, 90), kLvOK);
	VValueSingle* value = nullptr;
	// The last argument chooses the reading of a long element: true gives a duration, 90 seconds
	// as 90000 ms, and false gives the plain long.
	ASSERT_EQ(columns.Array(1).GetElementVValue(1, &value, true), kLvOK);
	std::unique_ptr<VValueSingle> duration(value);
	ASSERT_EQ(duration->GetValueKind(), VK_DURATION);
	EXPECT_EQ(duration->GetLong8(), 90000);
	ASSERT_EQ(columns.Array(1).GetElementVValue(1, &value, false), kLvOK);
	std::unique_ptr<VValueSingle> number(value);
	EXPECT_EQ(number->GetValueKind(), VK_LONG);
	// The array has one element, so row 2 is past its end and there is no value to take over.
	EXPECT_EQ(columns.Array(1).GetElementVValue(2, &value, false), kLvOutOfRange);
}

} // namespace

namespace {

VRefPtr<VCollection_ArraySources> CollectionWithMode(const Columns& inColumns, sLONG inMode)
{
	// The mode decides how date texts are turned into days when they are written. Collection()
	// leaves it at the constructor's default.
	return VRefPtr<VCollection_ArraySources>(new VCollection_ArraySources(inColumns.Entries(), inMode), false);
}

// The day a date element holds, as yyyy-mm-dd.
std::string DayOf(VDataSource_array& ioArray, int32_t inRow)
{
	VValueSingle* value = nullptr;
	// A failed read comes back as a word that matches no day, so the caller's comparison fails
	// with a readable text.
	if (ioArray.GetElementVValue(inRow, &value, false) != kLvOK || !value)
		return "none";
	std::unique_ptr<VValueSingle> owned(value);
	auto* time = dynamic_cast<VTime*>(value);
	if (!time)
		return "no date";
	sWORD year, month, day, hour, minute, second, millisecond;
	// Read in UTC whatever the write mode was: a date element holds its day at midnight UTC, so
	// local time could show the day before.
	time->GetUTCTime(year, month, day, hour, minute, second, millisecond);
	char text[32];
	std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
	return text;
}

} // namespace

TEST(ArrayCollection, DateModesReadJSONDateTimesIntoDateElements)
{
	const char* late = "2024-03-05T23:30:00-02:00"; // 6 March in UTC
	VTime parsed;
	ASSERT_TRUE(parsed.FromJSONString(VString(late)));
	sWORD year, month, day, hour, minute, second, millisecond;
	// The expected local day is worked out from the machine's own zone, so the test holds
	// anywhere. The moment is 01:30 UTC on 6 March: five hours west of UTC it is still 5 March.
	parsed.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	char local[32];
	std::snprintf(local, sizeof local, "%04d-%02d-%02d", year, month, day);

	struct Row {
		sLONG fMode;
		const char* fText;
		// A std::string because one expected day is computed at run time.
		std::string fDay;
	};
	const Row rows[] = {
		{ kArrayWriteModeUTCDates, "2024-03-05T10:00:00Z", "2024-03-05" },
		{ kArrayWriteModeUTCDates, late, "2024-03-06" },
		{ kArrayWriteModeLocalDates, late, local },
	};
	for (const Row& row : rows) {
		Columns columns;
		columns.Add(lkDateArray);
		columns.Add(lkUnicodeTextArray);
		auto collection = CollectionWithMode(columns, row.fMode);
		ASSERT_EQ(collection->SetCollectionSize(1, false), VE_OK);
		EXPECT_EQ(collection->SetCollectionData(1, 1, VString(row.fText)), VE_OK) << row.fText;
		EXPECT_EQ(DayOf(columns.Array(1), 1), row.fDay) << row.fText << " mode " << row.fMode;
		// A text element takes the text as it is.
		EXPECT_EQ(collection->SetCollectionData(1, 2, VString(row.fText)), VE_OK);
		VString text;
		EXPECT_EQ(columns.Array(2).GetElementString(1, text), kLvOK);
		EXPECT_EQ(text.ToUTF8(), row.fText);
	}
}

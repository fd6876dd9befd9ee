// Sources that keep their value in a cell let it be read in place: the cell itself, its kind
// without a copy, and an array accessor over it that reads the elements and writes nothing
// back; sources that make their value answer no cell.

#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "values/LanguageValue.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;

TEST(DataSourcePeek, ACellSourceIsReadInPlace)
{
	StLanguageValue kept;
	VRefPtr<VDataSource_cell> source(new VDataSource_cell(kept.Get()), false);
	{
		VDataSource_array writer(source.Get());
		ASSERT_EQ(writer.Resize(3, lkLongArray, 0, false), 0);
		for (int32_t i = 1; i <= 3; ++i)
			ASSERT_EQ(writer.SetElementLong(i, i * 11), 0);
		ASSERT_EQ(writer.Flush(), 0);
	}
	const int32_t writes = source->GetWriteCount();
	ASSERT_EQ(source->PeekValue(), &kept.Get());
	EXPECT_EQ(source->GetKind(nullptr), lkLongArray);
	{
		VDataSource_array reader(const_cast<LanguageValue&>(*source->PeekValue()));
		EXPECT_EQ(reader.GetArraySize(), 3);
		for (int32_t i = 1; i <= 3; ++i) {
			int32_t value = 0;
			EXPECT_EQ(reader.GetElementLong(i, &value), 0) << i;
			EXPECT_EQ(value, i * 11) << i;
		}
		EXPECT_FALSE(reader.IsValidIndex(4));
	}
	// Reading in place wrote nothing and left the cell as it was.
	EXPECT_EQ(source->GetWriteCount(), writes);
	VDataSource_array again(source.Get());
	int32_t value = 0;
	EXPECT_EQ(again.GetElementLong(2, &value), 0);
	EXPECT_EQ(value, 22);

	// A value source copies: no cell to read in place. A variable without a context has none.
	StLanguageValue literal;
	VRefPtr<VDataSource> made(new VDataSource_value(literal.Get(), false, VDataSource::kConvert), false);
	EXPECT_EQ(made->PeekValue(), nullptr);
	const uBYTE name[] = "\x03" "arr";
	VRefPtr<VDataSource> variable(new VDataSource_variable(nullptr, 1, name, VDataSource::kConvert), false);
	EXPECT_EQ(variable->PeekValue(), nullptr);
	EXPECT_EQ(variable->GetKind(nullptr), lkUndefined);
}

namespace {

// A cell source that counts the copies of its value it is asked for.
class CountingCellSource : public VDataSource_cell {
public:
	using VDataSource_cell::VDataSource_cell;
	int32_t GetValue(LanguageValue& outCell) override
	{
		++fCopies;
		return VDataSource_cell::GetValue(outCell);
	}
	int32_t fCopies = 0;
};

} // namespace

TEST(DataSourcePeek, AnArrayAccessorOverAKeptCellReadsWithoutCopying)
{
	StLanguageValue kept;
	VRefPtr<CountingCellSource> source(new CountingCellSource(kept.Get()), false);
	{
		VDataSource_array writer(source.Get());
		ASSERT_EQ(writer.Resize(3, lkLongArray, 0, false), 0);
		for (int32_t i = 1; i <= 3; ++i)
			ASSERT_EQ(writer.SetElementLong(i, i * 11), 0);
	}
	source->fCopies = 0;

	// Each read through a new accessor, as a cell's drawing makes one per cell.
	struct Read {
		const char* fName;
		std::function<int64_t(VDataSource_array&)> fRead;
		int64_t fExpected;
	};
	const Read reads[] = {
		{ "size", [](VDataSource_array& a) { return a.GetArraySize(); }, 3 },
		{ "is array", [](VDataSource_array& a) { return a.IsArray() ? 1 : 0; }, 1 },
		{ "valid index", [](VDataSource_array& a) { return a.IsValidIndex(3) && !a.IsValidIndex(4) ? 1 : 0; }, 1 },
		{ "long", [](VDataSource_array& a) { int32_t v = 0; return a.GetElementLong(2, &v) == 0 ? v : -1; }, 22 },
		{ "long8", [](VDataSource_array& a) { int64_t v = 0; return a.GetElementLong8(3, &v) == 0 ? v : -1; }, 33 },
		{ "real", [](VDataSource_array& a) { double v = 0; return a.GetElementReal(1, &v) == 0 ? int64_t(v) : -1; }, 11 },
		{ "text", [](VDataSource_array& a) { VString t; return a.GetElementText(3, t, false) == 0 ? t.GetLong() : -1; }, 33 },
		{ "time", [](VDataSource_array& a) { int32_t v = 0; return a.GetElementTime(1, &v) == 0 ? v : -1; }, 11 },
		{ "found", [](VDataSource_array& a) { int32_t at = 0; return a.FindLong(22, 1, &at) == 0 ? at : -1; }, 2 },
		{ "kind", [](VDataSource_array& a) { return a.GetValueKind(nullptr); }, lkLongArray },
		{ "accepts", [](VDataSource_array& a) { return a.AcceptsElementKind(lkLongInteger) ? 1 : 0; }, 1 },
	};
	for (const Read& read : reads) {
		VDataSource_array reader(source.Get());
		EXPECT_EQ(read.fRead(reader), read.fExpected) << read.fName;
		EXPECT_FALSE(reader.IsLoaded()) << read.fName;
	}
	EXPECT_EQ(source->fCopies, 0);
	EXPECT_EQ(source->GetWriteCount(), 1);

	// A change works on a copy: reads of the accessor see it at once, the kept cell only once
	// it is written back.
	{
		VDataSource_array changer(source.Get());
		ASSERT_EQ(changer.SetElementLong(2, 99), 0);
		EXPECT_EQ(source->fCopies, 1);
		int32_t value = 0;
		EXPECT_EQ(changer.GetElementLong(2, &value), 0);
		EXPECT_EQ(value, 99);
		VDataSource_array other(source.Get());
		EXPECT_EQ(other.GetElementLong(2, &value), 0);
		EXPECT_EQ(value, 22);
		ASSERT_EQ(changer.Flush(), 0);
		EXPECT_EQ(other.GetElementLong(2, &value), 0);
		EXPECT_EQ(value, 99);
	}
	// A source that keeps no cell is read through a copy, as before.
	StLanguageValue literal;
	ASSERT_EQ(InitLanguageValue(lkLongArray, 0, literal.Get()), kLvOK);
	VRefPtr<VDataSource> made(new VDataSource_value(literal.Get(), false, VDataSource::kConvert), false);
	VDataSource_array copy(made.Get());
	ASSERT_EQ(copy.Resize(2), 0);
	ASSERT_EQ(copy.SetElementLong(2, 5), 0);
	int32_t value = 0;
	EXPECT_EQ(copy.GetElementLong(2, &value), 0);
	EXPECT_EQ(value, 5);
	EXPECT_TRUE(copy.IsLoaded());
}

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

#include "language/objects/VQzTokenStringMap.h"

#include "VariablesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;
using variables_test::Name;

TEST(VariablesTokenStringMap, EqualBytesGiveTheSameElement)
{
	VQzTokenStringMap map;
	const VString* first = &map.GetString(Name("héllo").Bytes());
	EXPECT_EQ(*first, VString("héllo"));
	// Other storage, same bytes: the cached element itself.
	const std::string copy = "héllo";
	EXPECT_EQ(&map.GetString(Name(copy).Bytes()), first);
	EXPECT_EQ(map.GetCount(), 1u);

	// Prefixes, case and the empty string are strings of their own.
	EXPECT_EQ(map.GetString(Name("hé").Bytes()), VString("hé"));
	EXPECT_EQ(map.GetString(Name("HÉLLO").Bytes()), VString("HÉLLO"));
	EXPECT_TRUE(map.GetString(Name("").Bytes()).IsEmpty());
	EXPECT_EQ(map.GetCount(), 4u);
	EXPECT_EQ(map.GetString(Name("héllo").Bytes()), VString("héllo"));
	EXPECT_EQ(map.GetCount(), 4u);
	EXPECT_TRUE(map.GetString(nullptr).IsEmpty());
}

TEST(VariablesTokenStringMap, StringsStayFoundWhenTheTextGrows)
{
	// Enough long strings to grow the text buffer several times; every one is still found
	// by its bytes afterwards and gives its own text.
	VQzTokenStringMap map;
	const int count = 200;
	auto textOf = [](int i) { return std::to_string(i) + std::string(100 + i % 50, char('a' + i % 26)); };
	for (int i = 0; i < count; ++i)
		ASSERT_EQ(map.GetString(Name(textOf(i)).Bytes()), VString(textOf(i).c_str()));
	EXPECT_GT(map.GetUsedBytes(), 3u * 8192u);
	for (int i = count; i-- > 0;)
		ASSERT_EQ(map.GetString(Name(textOf(i)).Bytes()), VString(textOf(i).c_str())) << i;
	EXPECT_EQ(map.GetCount(), size_t(count));
}

#include "platform/base/VRegexMatcher.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using Groups = std::vector<std::pair<VIndex, VIndex>>;

VRefPtr<VRegexMatcher> Matcher(const char* inPattern)
{
	return VRefPtr<VRegexMatcher>(VRegexMatcher::Create(VString(inPattern)), false);
}

} // namespace

TEST(VRegexMatcher, GroupsAsManyAsThereIsRoomFor)
{
	VRefPtr<VRegexMatcher> matcher = Matcher("(a)(x)?(b+)");
	ASSERT_TRUE(matcher);
	EXPECT_EQ(matcher->GetGroupCount(), 3);
	const VString text("zabbc");
	Groups all;
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, all));
	EXPECT_EQ(all, (Groups{ { 2, 3 }, { 2, 1 }, { 0, 0 }, { 3, 2 } }));
	// The whole match alone, and nothing but the answer.
	std::pair<VIndex, VIndex> whole{ -1, -1 };
	ASSERT_TRUE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kAnywhere, &whole, 1));
	EXPECT_EQ(whole, (std::pair<VIndex, VIndex>(2, 3)));
	EXPECT_TRUE(matcher->Match(text.View(), 2, VRegexMatcher::Anchor::kAtStart, nullptr, 0));
	EXPECT_FALSE(matcher->Match(text.View(), 3, VRegexMatcher::Anchor::kAtStart, nullptr, 0));
	EXPECT_FALSE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kWholeText, nullptr, 0));
	// More room than groups: the groups only.
	Groups room(6, { -1, -1 });
	ASSERT_TRUE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kAnywhere, room.data(), int32_t(room.size())));
	EXPECT_EQ(room[3], (std::pair<VIndex, VIndex>(3, 2)));
	EXPECT_EQ(room[4], (std::pair<VIndex, VIndex>(-1, -1)));
	// Starts past the text, and an empty text.
	EXPECT_FALSE(matcher->Match(text, 7, VRegexMatcher::Anchor::kAnywhere, all));
	EXPECT_TRUE(all.empty());
	VRefPtr<VRegexMatcher> empty = Matcher("^$");
	ASSERT_TRUE(empty);
	EXPECT_TRUE(empty->Match(std::u16string_view(), 1, VRegexMatcher::Anchor::kWholeText, nullptr, 0));
	EXPECT_FALSE(Matcher("(a"));
}

// The matcher reads the characters only while it searches: it keeps no text alive after a
// match, and characters changed in place (the same buffer, the same length) are read anew.
TEST(VRegexMatcher, KeepsNoTextAndReadsCharactersChangedInPlace)
{
	VRefPtr<VRegexMatcher> matcher = Matcher("b+");
	ASSERT_TRUE(matcher);
	VString text("aabbbcc");
	Groups groups;
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(3, 3)));
	EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 1);
	const UniChar* before = text.GetCPointer();
	text.SetUniChar(1, u'b');
	text.SetUniChar(4, u'x');
	ASSERT_EQ(text.GetCPointer(), before);
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(1, 1)));
	ASSERT_TRUE(matcher->Match(text, 2, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(3, 1)));
	// Another text of the same length somewhere else.
	const VString other("ccccbbb");
	ASSERT_TRUE(matcher->Match(other, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(5, 3)));
}

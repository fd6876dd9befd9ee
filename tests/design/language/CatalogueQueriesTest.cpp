// The catalogue's searches for code completion: names a pattern matches in number order,
// hidden commands left out, three names enough without the all flag, the SQL block's end word
// alone when asked for, and the keywords the same way.

#include "design/language/CatalogueQueries.h"

#include "language/registry/LanguageCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::vector<std::string> Texts(const std::vector<VString>& inNames)
{
	std::vector<std::string> texts;
	for (const VString& name : inNames)
		texts.push_back(name.ToUTF8());
	return texts;
}

class CatalogueQueries : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Five text commands (one hidden by its "_"), then a gap up to the SQL block's end.
		std::string grammar = "T <== text_upper : 1 : T\rT <== text_lower : 1 : T\rT <== _text_raw : 1 : T\r"
							  "L <== text_length : 1 : T\rL <== values_sum : 3 : y\rT <== text_trim : 1 : T\r";
		for (int32_t n = 7; n < kSQLBlockEndCommand; ++n)
			grammar += "\r";
		grammar += "sql_end : 2\r";
		ASSERT_TRUE(fCatalog.LoadGrammarText(VString(grammar.c_str()), nullptr));
		ASSERT_TRUE(fCatalog.SetKeywords(VLegacyLanguage::GetEnglishKeywords()));
	}
	VLegacyLanguage fCatalog;
};

} // namespace

TEST_F(CatalogueQueries, CommandNames)
{
	struct Case {
		const char* fPattern;
		bool fOnlyBlockEnd, fAll;
		std::vector<std::string> fNames;
	};
	const Case cases[] = {
		{ "text_@", false, false, { "text_upper", "text_lower", "text_length" } },
		{ "text_*", false, false, { "text_upper", "text_lower", "text_length" } },
		{ "text_*", false, true, { "text_upper", "text_lower", "text_length", "text_trim" } },
		{ "TEXT_L@", false, true, { "text_lower", "text_length" } },
		{ "_text@", false, true, {} },
		{ "values_sum", false, false, { "values_sum" } },
		{ "@", true, true, { "sql_end" } },
		{ "text@", true, true, {} },
	};
	for (const Case& test : cases)
		EXPECT_EQ(Texts(FindCommandNamesLike(fCatalog, VString(test.fPattern), test.fOnlyBlockEnd, test.fAll)), test.fNames) << test.fPattern;
}

TEST_F(CatalogueQueries, Keywords)
{
	const std::vector<std::string> all = Texts(FindKeywordsLike(fCatalog, VString("@"), true));
	EXPECT_EQ(all.size(), fCatalog.GetKeywords().size());
	EXPECT_EQ(Texts(FindKeywordsLike(fCatalog, VString("@"), false)).size(), 3u);
	const std::string first = fCatalog.GetKeywords()[0].ToUTF8();
	const std::vector<std::string> found = Texts(FindKeywordsLike(fCatalog, VString(first.c_str()), true));
	ASSERT_FALSE(found.empty());
	EXPECT_EQ(found[0], first);
}

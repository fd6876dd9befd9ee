// Which texts a tag run could change: a page without any is answered as it was read.

#include "web/tags/VQzTagsParser.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

struct MayHoldTagsCase {
	const char16_t* fText;
	bool fDollarForms;
	bool fHolds;
};

class TextMayHoldTags : public ::testing::TestWithParam<MayHoldTagsCase> {};

} // namespace

TEST_P(TextMayHoldTags, Answers)
{
	const MayHoldTagsCase& item = GetParam();
	VString text(reinterpret_cast<const UniChar*>(item.fText));
	EXPECT_EQ(VQzTagsParser::TextMayHoldTags(text, item.fDollarForms), item.fHolds);
}

INSTANTIATE_TEST_SUITE_P(Pages, TextMayHoldTags,
	::testing::Values(MayHoldTagsCase{ u"", true, false }, MayHoldTagsCase{ u"<html><!-- a comment --><p>$5</p></html>", true, false },
		MayHoldTagsCase{ u"x<!--#QzVAR 1-->", false, true }, MayHoldTagsCase{ u"x<!--qzvar 1-->", false, true },
		MayHoldTagsCase{ u"<!--#qZ", false, true },
		// "<!--" and "#" are exact: a space or a dash before the name is no tag.
		MayHoldTagsCase{ u"<!-- #QzVAR 1-->", true, false }, MayHoldTagsCase{ u"<!---QzVAR 1-->", true, false },
		MayHoldTagsCase{ u"<!--#", true, false }, MayHoldTagsCase{ u"<!--#Q", true, false },
		// Dollar forms count only when the run recognises them.
		MayHoldTagsCase{ u"a $qztext(1) b", true, true }, MayHoldTagsCase{ u"a $QzTEXT(1) b", false, false }, MayHoldTagsCase{ u"cost $Q", true, false },
		// A mark of what tags wrote is removed by a run.
		MayHoldTagsCase{ u"a\xFDD0" u"b", false, true }, MayHoldTagsCase{ u"a\xFDD1", false, true }));

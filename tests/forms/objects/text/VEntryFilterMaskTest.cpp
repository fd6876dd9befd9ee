// Entry filters: compiling filter texts into groups and templates, typing, deleting and
// selection moves through them, extracting and laying out values, and the delegate a
// styled text view calls.

#include "forms/objects/text/VEntryFilterMask.h"
#include "forms/objects/text/VQzTextFilterDelegate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

struct FilterEntry {
	VRefPtr<VEntryFilterMask> fMask;
	VString fTemplate;
	VString fText;
	sLONG fStart = 0;
	sLONG fEnd = 0;

	explicit FilterEntry(const char* inFilter)
	{
		fMask = VRefPtr<VEntryFilterMask>(CreateEntryFilterMask(VString(inFilter), nullptr, fTemplate, 2), false);
		fText = fTemplate;
		fMask->AdjustSelection(fStart, fEnd, 0);
	}
	// Typed key by key, as a view passes them.
	void Type(const VString& inText)
	{
		std::u16string_view view = inText.View();
		for (size_t i = 0; i < view.size(); ++i) {
			size_t n = (view[i] >= 0xD800 && view[i] <= 0xDBFF && i + 1 < view.size()) ? 2 : 1;
			fMask->ApplyTypedText(fText, fStart, fEnd, VString(view.substr(i, n)), 1);
			i += n - 1;
		}
	}
	std::string Entered() const
	{
		VString out;
		ExtractEnteredText(fMask.Get(), fText, out);
		return out.ToUTF8();
	}
};

TEST(EntryFilterCompile, GroupsTemplatesAndSets)
{
	struct Row {
		const char* fFilter;
		const char* fTemplate;
		size_t fGroups;
		sLONG fPlaceholders;
	} rows[] = {
		{ "(###) ###-####", "(___) ___-____", 6, 10 },
		{ "!0###", "000", 1, 3 },
		{ "###!", "___", 1, 3 },
		{ "ab#c", "ab_c", 3, 1 },
		{ "Fixed", "Fixed", 1, 0 },
		{ "&\"0-9;.;-\"", "", 1, -1 },
		{ "~a", "", 1, -1 },
		{ "", "", 0, -1 },
	};
	for (const Row& row : rows) {
		VString templ;
		VRefPtr<VEntryFilterMask> mask(CreateEntryFilterMask(VString(row.fFilter), nullptr, templ, 2), false);
		EXPECT_EQ(templ.ToUTF8(), row.fTemplate) << row.fFilter;
		EXPECT_EQ(mask->GetGroups().size(), row.fGroups) << row.fFilter;
		EXPECT_EQ(CountPlaceholderPositions(mask.Get()), row.fPlaceholders) << row.fFilter;
	}
	VString templ;
	VRefPtr<VEntryFilterMask> phone(CreateEntryFilterMask(VString("(###) ###-####"), nullptr, templ, 2), false);
	const auto& g = phone->GetGroups();
	EXPECT_TRUE(g[0]->IsLiteral());
	EXPECT_EQ(g[1]->GetStart(), 1);
	EXPECT_EQ(g[1]->GetEnd(), 3);
	EXPECT_EQ(g[2]->GetLiteralText().ToUTF8(), ") ");
	EXPECT_TRUE(g[1]->Accepts(u'x'));

	// Sets: a leading "-" is a member, reversed ends keep the first, an open range is dropped.
	struct SetRow {
		const char* fFilter;
		const char* fAccepted;
		const char* fRefused;
	} sets[] = {
		{ "&\"-;a-c\"", "-abc", "dA" },
		{ "&\"9-0\"", "9", "0185" },
		{ "&\"x;a-\"", "xa", "b-" },
		{ "&\"\"", "", "a0-" },
		{ "&9", "0129", "a." },
		{ "&@", "0aZ", ".-" },
	};
	for (const SetRow& row : sets) {
		VString t;
		VRefPtr<VEntryFilterMask> mask(CreateEntryFilterMask(VString(row.fFilter), nullptr, t, 2), false);
		ASSERT_TRUE(mask->IsTemplateLess()) << row.fFilter;
		const VEditFilterGroupMask& group = *mask->GetGroups()[0];
		for (const char* c = row.fAccepted; *c; ++c)
			EXPECT_TRUE(group.Accepts(UniChar(*c))) << row.fFilter << " " << *c;
		for (const char* c = row.fRefused; *c; ++c)
			EXPECT_FALSE(group.Accepts(UniChar(*c))) << row.fFilter << " " << *c;
	}
}

// A set keeps ranges, merged where they overlap or touch, whatever their extent.
TEST(EntryFilterCompile, SetsKeepMergedRanges)
{
	struct Row {
		std::vector<std::pair<UniChar, UniChar>> fAdded;
		std::vector<std::pair<UniChar, UniChar>> fKept;
	} rows[] = {
		{ { { 'a', 'c' }, { 'x', 'z' } }, { { 'a', 'c' }, { 'x', 'z' } } },
		{ { { 'x', 'z' }, { 'a', 'c' } }, { { 'a', 'c' }, { 'x', 'z' } } },
		{ { { 'a', 'c' }, { 'd', 'f' } }, { { 'a', 'f' } } },
		{ { { 'a', 'c' }, { 'e', 'g' }, { 'b', 'f' } }, { { 'a', 'g' } } },
		{ { { 'a', 'c' }, { 'e', 'g' }, { 'i', 'k' }, { 'd', 'd' } }, { { 'a', 'g' }, { 'i', 'k' } } },
		{ { { 'b', 'b' }, { 'a', 'z' } }, { { 'a', 'z' } } },
		{ { { 'c', 'a' } }, {} },
		{ { { 0, 0xFFFF }, { 'a', 'a' } }, { { 0, 0xFFFF } } },
	};
	for (const Row& row : rows) {
		VEntryFilterCharSet set;
		for (const auto& [first, last] : row.fAdded)
			set.AddRange(first, last);
		EXPECT_EQ(set.GetRanges(), row.fKept) << row.fAdded.size();
		for (const auto& [first, last] : row.fKept) {
			EXPECT_TRUE(set.Contains(first));
			EXPECT_TRUE(set.Contains(last));
			// Kept ranges never touch: the characters just outside are not members.
			if (first > 0) {
				EXPECT_FALSE(set.Contains(UniChar(first - 1)));
			}
			if (last < 0xFFFF) {
				EXPECT_FALSE(set.Contains(UniChar(last + 1)));
			}
		}
	}
}

// A filter of many wide groups: one class read gives one set of one range, shared by every
// group compiled under it.
TEST(EntryFilterCompile, GroupsShareTheirClassSet)
{
	std::u16string filter = u"&\"\u0001-\uFFFF\"";
	for (int i = 0; i < 500; ++i)
		filter += u"#-";
	VString templ;
	VRefPtr<VEntryFilterMask> mask(CreateEntryFilterMask(VString(filter), nullptr, templ, 2), false);
	const auto& groups = mask->GetGroups();
	ASSERT_EQ(groups.size(), 1000u);
	const VEntryFilterCharSet& shared = groups[0]->GetCharacterSet();
	EXPECT_EQ(shared.GetRanges().size(), 1u);
	for (size_t i = 0; i < groups.size(); i += 2)
		EXPECT_EQ(&groups[i]->GetCharacterSet(), &shared) << i;
	EXPECT_TRUE(groups[998]->Accepts(u'\uFFFF'));
	EXPECT_TRUE(groups[998]->Accepts(u'a'));
	// A later class makes a set of its own; the earlier groups keep theirs.
	VRefPtr<VEntryFilterMask> two(CreateEntryFilterMask(VString("&9#&\"a-c\"#"), nullptr, templ, 2), false);
	EXPECT_TRUE(two->GetGroups()[0]->Accepts(u'5'));
	EXPECT_FALSE(two->GetGroups()[0]->Accepts(u'b'));
	EXPECT_TRUE(two->GetGroups()[1]->Accepts(u'b'));
	EXPECT_FALSE(two->GetGroups()[1]->Accepts(u'5'));
}

TEST(EntryFilterTyping, TypedKeysGiveTheTable)
{
	struct Row {
		const char* fFilter;
		const char* fTyped;
		const char* fDisplay;
		const char* fEntered;
	} rows[] = {
		{ "&\"0-9;.;-\"", "12a-3.4x", "12-3.4", "12-3.4" },
		{ "~a", "ab1", "AB", "AB" },
		{ "~\"a-z\"", "ab", "", "" },
		{ "!0###", "", "000", "000" },
		{ "(###) ###-####", "5551234567", "(555) 123-4567", "5551234567" },
		{ "(&9###) ###", "5x5)5 12", "(555) 12_", "55512_" },
		{ "Fixed", "abc", "Fixed", "" },
	};
	for (const Row& row : rows) {
		FilterEntry entry(row.fFilter);
		entry.Type(VString(row.fTyped));
		EXPECT_EQ(entry.fText.ToUTF8(), row.fDisplay) << row.fFilter;
		EXPECT_EQ(entry.Entered(), row.fEntered) << row.fFilter;
	}
}

TEST(EntryFilterTyping, SelectionFollowsThePlaceholders)
{
	FilterEntry phone("(###) ###-####");
	EXPECT_EQ(phone.fStart, 1);
	EXPECT_EQ(phone.fEnd, 2);
	phone.Type(VString("555"));
	// After the last position of a group, the first of the next one.
	EXPECT_EQ(phone.fStart, 6);
	EXPECT_EQ(phone.fEnd, 7);
	phone.Type(VString("1234567"));
	EXPECT_EQ(phone.fStart, 14);
	EXPECT_EQ(phone.fEnd, 15);

	// A literal typed at a literal is consumed without using a position.
	// Pasted: a literal's own character at the literal is consumed, another goes on to the
	// next group.
	FilterEntry dashed("&9##-##");
	dashed.fMask->ApplyTypedText(dashed.fText, dashed.fStart, dashed.fEnd, VString("12-3"), 1);
	EXPECT_EQ(dashed.fText.ToUTF8(), "12-3_");
	FilterEntry anyChars("##-##");
	anyChars.fMask->ApplyTypedText(anyChars.fText, anyChars.fStart, anyChars.fEnd, VString("12x3"), 1);
	EXPECT_EQ(anyChars.fText.ToUTF8(), "12-x3");

	// Only a literal after the last group: the caret stays on the position just typed.
	FilterEntry tail("##x");
	tail.Type(VString("12"));
	EXPECT_EQ(tail.fStart, 1);
	EXPECT_EQ(tail.fEnd, 2);

	// Literals only: no position to put the caret on.
	FilterEntry fixed("Fixed");
	sLONG s = 2, e = 3;
	EXPECT_FALSE(fixed.fMask->AdjustSelection(s, e, 0));
	EXPECT_EQ(s, 2);
	EXPECT_EQ(e, 3);
}

TEST(EntryFilterTyping, DeletionResetsOnlyPlaceholders)
{
	FilterEntry phone("(###) ###-####");
	phone.Type(VString("5551234567"));
	sLONG s = 3, e = 7; // "5) 1"
	phone.fMask->ApplyTypedText(phone.fText, s, e, VString(), -1);
	EXPECT_EQ(phone.fText.ToUTF8(), "(55_) _23-4567");
	EXPECT_EQ(phone.Entered(), "55__234567");

	FilterEntry plain("&\"0-9\"");
	plain.Type(VString("12345"));
	s = 1;
	e = 3;
	plain.fMask->ApplyTypedText(plain.fText, s, e, VString(), 2);
	EXPECT_EQ(plain.fText.ToUTF8(), "145");
	EXPECT_EQ(s, 1);
	EXPECT_EQ(e, 1);
}

TEST(EntryFilterTyping, AShortDisplayTextIsPaddedBeforeWriting)
{
	FilterEntry phone("(###) ###-####");
	phone.fText = VString("(5");
	sLONG s = 2, e = 3;
	phone.fMask->ApplyTypedText(phone.fText, s, e, VString("56"), 1);
	EXPECT_EQ(phone.fText.ToUTF8(), "(556) ___-____");
	EXPECT_EQ(phone.fText.GetLength(), 14);
	phone.fText.Clear();
	s = e = 9;
	phone.fMask->ApplyTypedText(phone.fText, s, e, VString("7"), 1);
	EXPECT_EQ(phone.fText.ToUTF8(), "(___) ___-7___");
}

TEST(EntryFilterTyping, PairsOutsideTheBasicPlaneStayWhole)
{
	// Two positions of a group taking anything: the pair is kept.
	FilterEntry wide("####");
	wide.Type(VString(std::u16string_view(u"a\U0001D11Eb")));
	EXPECT_EQ(wide.fText.View(), std::u16string_view(u"a\U0001D11Eb"));
	// One position left in the group: dropped whole, never half stored.
	FilterEntry narrow("#-#");
	narrow.Type(VString(std::u16string_view(u"\U0001D11Ex")));
	EXPECT_EQ(narrow.fText.ToUTF8(), "x-_");
	// A set of code units never holds half a pair.
	FilterEntry set("&\"a-z\"");
	set.Type(VString(std::u16string_view(u"a\U0001D11Eb")));
	EXPECT_EQ(set.fText.ToUTF8(), "ab");
	FilterEntry any("&#");
	any.fMask->ApplyTypedText(any.fText, any.fStart, any.fEnd, VString(std::u16string_view(u"\U0001D11E")), 1);
	EXPECT_EQ(any.fText.View(), std::u16string_view(u"_"));
	// Deleting half of a stored pair resets its other half too.
	sLONG s = 2, e = 3;
	wide.fMask->ApplyTypedText(wide.fText, s, e, VString(), 0);
	EXPECT_EQ(wide.fText.ToUTF8(), "a__b"); // position 1 repaired, 2 deleted
}

TEST(EntryFilterValues, ExtractAndLayOut)
{
	VString templ;
	VRefPtr<VEntryFilterMask> phone(CreateEntryFilterMask(VString("(###) ###-####"), nullptr, templ, 2), false);
	VString out;
	EXPECT_EQ(ExtractEnteredText(phone.Get(), templ, out), 10);
	EXPECT_EQ(out.ToUTF8(), "__________");
	phone->LayOutValue(VString("55512"), out, 0, true);
	EXPECT_EQ(out.ToUTF8(), "(555) 12_-____");
	phone->LayOutValue(VString("55512"), out, 0, false);
	EXPECT_EQ(out.ToUTF8(), "(555) 12");
	phone->LayOutValue(VString(""), out, 0, true);
	EXPECT_EQ(out.ToUTF8(), "");
	phone->LayOutValue(VString("9"), out, 2, true);
	EXPECT_EQ(out.ToUTF8(), "9_) ___-____");

	VRefPtr<VEntryFilterMask> upper(CreateEntryFilterMask(VString("~a"), nullptr, templ, 2), false);
	upper->LayOutValue(VString("ab1c"), out, 0, true);
	EXPECT_EQ(out.ToUTF8(), "ABC");
	EXPECT_EQ(ExtractEnteredText(nullptr, VString("as is"), out), 5);
	EXPECT_FALSE(HasTemplate(nullptr));
	EXPECT_EQ(CountPlaceholderPositions(nullptr), -1);
}

TEST(EntryFilterIterator, WalksGroups)
{
	VString templ;
	VRefPtr<VEntryFilterMask> mask(CreateEntryFilterMask(VString("(###) ###"), nullptr, templ, 2), false);
	VEditFilterGroupMaskIterator it(mask.Get());
	EXPECT_EQ(mask->GetRefCount(), 2);
	sLONG offset = -1;
	EXPECT_EQ(it.FindGroupAt(2, &offset), mask->GetGroups()[1].get());
	EXPECT_EQ(offset, 1);
	EXPECT_EQ(it.Next(true), mask->GetGroups()[3].get());
	EXPECT_EQ(it.Next(true), nullptr);
	EXPECT_EQ(it.Last(false), mask->GetGroups()[3].get());
	EXPECT_EQ(it.Previous(false), mask->GetGroups()[2].get());
	EXPECT_EQ(it.First(true), mask->GetGroups()[1].get());
	EXPECT_EQ(it.First(false), mask->GetGroups()[0].get());
	EXPECT_EQ(it.FindGroupAt(40, nullptr), nullptr);
}

TEST(QzTextFilterDelegate, SetFilterAndMovements)
{
	VQzTextFilterDelegate delegate;
	EXPECT_TRUE(delegate.IsFilterEmpty());
	EXPECT_FALSE(delegate.HasTemplate());
	VString text("abc");
	sLONG s = 0, e = 0;
	delegate.ApplyTypedText(text, s, e, VString("x"), 1);
	EXPECT_EQ(text.ToUTF8(), "abc"); // no mask: nothing done

	EXPECT_EQ(delegate.SetFilter(VString("##-##"), nullptr, 2).ToUTF8(), "__-__");
	EXPECT_TRUE(delegate.HasTemplate());
	VRefPtr<VEntryFilterMask> kept(delegate.RetainMask(), false);
	text = delegate.GetTemplateText();
	s = 0;
	e = 1;
	delegate.ApplyTypedText(text, s, e, VString("12"), 1);
	EXPECT_EQ(text.ToUTF8(), "12-__");
	EXPECT_EQ(s, 3);
	// Backward (2): the caret goes to the end of the previous group.
	s = 2;
	e = 3;
	EXPECT_TRUE(delegate.AdjustSelection(s, e, 2));
	EXPECT_EQ(s, 1);
	VString entered("junk");
	EXPECT_EQ(delegate.ExtractEnteredText(text, entered), 4);
	EXPECT_EQ(entered.ToUTF8(), "12__");

	// An empty filter drops the mask and keeps the template; the kept mask lives on.
	EXPECT_EQ(delegate.SetFilter(VString(), nullptr, 2).ToUTF8(), "__-__");
	EXPECT_TRUE(delegate.IsFilterEmpty());
	EXPECT_EQ(kept->GetRefCount(), 1);
	EXPECT_TRUE(kept->HasTemplate());
}

} // namespace

#include "platform/base/VPlainASCII.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace {

// The definitions, one unit at a time.
bool IsPlain(char16_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D); }
char16_t Small(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

PlainAnswer Expected(std::u16string_view inText, std::u16string_view inFolded)
{
	for (char16_t c : inText)
		if (!IsPlain(c))
			return PlainAnswer::kUndecided;
	if (inText.size() != inFolded.size())
		return PlainAnswer::kNo;
	for (size_t k = 0; k < inText.size(); ++k)
		if (Small(inText[k]) != inFolded[k])
			return PlainAnswer::kNo;
	return PlainAnswer::kYes;
}

} // namespace

// Texts of every length around the eight-unit blocks (and the four-unit halves of short ones,
// the four blocks a step of long ones), each unit at every place in turn replaced by every unit
// of the first two 256 and a few far ones (the bounds of the plain ranges and of the capitals,
// units that wrap below them): each answer is the unit-by-unit one, against the folded text
// itself, a folded text one unit shorter and one unit longer, as a probe and as a second text.
TEST(VPlainASCII, AnswersAsTheUnitByUnitDefinitions)
{
	std::vector<char16_t> units;
	for (char16_t c = 0; c < 0x200; ++c)
		units.push_back(c);
	for (char16_t c : { u'\u2028', u'\uFF21', u'\uFF41', u'\u8020', u'\u8041', u'\uFFE0', u'\uFFFF' })
		units.push_back(c);
	std::vector<size_t> lengths;
	for (size_t length = 0; length <= 26; ++length)
		lengths.push_back(length);
	for (size_t length : { 31, 32, 33, 40, 65 }) // long texts read four blocks a step
		lengths.push_back(length);
	for (size_t length : lengths) {
		std::u16string text;
		for (size_t k = 0; k < length; ++k)
			text.push_back(char16_t(u' ' + (k * 29 + 33) % 95)); // capitals, small letters, signs
		std::u16string folded;
		for (char16_t c : text)
			folded.push_back(Small(c));
		const std::u16string shorter = folded.substr(0, length ? length - 1 : 0);
		const std::u16string longer = folded + u"q";
		// Probes of the text itself, its small letters, one unit fewer and one more.
		std::vector<PlainASCIIProbe> probes(4);
		ASSERT_TRUE(probes[0].Set(text));
		ASSERT_TRUE(probes[1].Set(folded));
		ASSERT_TRUE(probes[2].Set(shorter));
		ASSERT_TRUE(probes[3].Set(longer));
		const std::u16string* probed[] = { &folded, &folded, &shorter, &longer };
		ASSERT_EQ(probes[0].Equals(text), PlainAnswer::kYes) << length;
#if defined(__SSE2__)
		// The probes of four to sixteen units also held as values, answering alike.
		std::vector<ShortPlainASCIIProbe> quick(probes.size());
		std::vector<bool> held(probes.size());
		for (size_t p = 0; p < probes.size(); ++p) {
			held[p] = probes[p].MakeShort(quick[p]);
			ASSERT_EQ(held[p], probed[p]->size() >= 4 && probed[p]->size() <= 16) << length << " probe " << p;
		}
#endif
		for (size_t at = 0; at < length; ++at)
			for (char16_t unit : units) {
				std::u16string changed = text;
				changed[at] = unit;
				ASSERT_EQ(AllPlainASCII(changed), IsPlain(unit)) << length << " at " << at << " unit " << int(unit);
				PlainASCIIProbe probe;
				ASSERT_EQ(probe.Set(changed), IsPlain(unit)) << length << " at " << at << " unit " << int(unit);
				for (size_t p = 0; p < probes.size(); ++p)
					ASSERT_EQ(probes[p].Equals(changed), Expected(changed, *probed[p])) << length << " at " << at << " unit " << int(unit) << " probe " << p;
#if defined(__SSE2__)
				for (size_t p = 0; p < probes.size(); ++p)
					if (held[p]) {
						ASSERT_EQ(quick[p].Equals(changed), Expected(changed, *probed[p])) << length << " at " << at << " unit " << int(unit) << " short probe " << p;
					}
#endif
				for (const std::u16string& against : { folded, shorter, longer }) {
					// Two texts folded on both sides, either way round.
					ASSERT_EQ(EqualFoldedPlainASCII(changed, against), Expected(changed, against)) << length << " at " << at << " unit " << int(unit);
					ASSERT_EQ(EqualFoldedPlainASCII(against, changed), Expected(changed, against)) << length << " at " << at << " unit " << int(unit);
				}
				// The other text holding capitals where this one holds small letters.
				ASSERT_EQ(EqualFoldedPlainASCII(changed, text), Expected(changed, folded)) << length << " at " << at << " unit " << int(unit);
			}
	}
}

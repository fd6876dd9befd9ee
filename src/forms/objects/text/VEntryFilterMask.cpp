#include "forms/objects/text/VEntryFilterMask.h"

#include "runtime/formats/DisplayFormats.h"

#include "platform/base/VIntlMgr.h"

#include <unicode/uchar.h>

#include <algorithm>

using namespace ulmo;

namespace {

constexpr UniChar kDefaultPlaceholder = '_';

bool IsHighSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDFFF; }

// Whether the units at inIndex and after form one character outside the basic plane.
bool IsPairAt(std::u16string_view inText, size_t inIndex)
{
	return inIndex + 1 < inText.size() && IsHighSurrogate(inText[inIndex]) && IsLowSurrogate(inText[inIndex + 1]);
}

bool IsFilterSpecial(UniChar c) { return c == '#' || c == '&' || c == '!' || c == '~'; }

// A literal character matches a typed one as the collator compares them (case and accents
// ignored).
bool LiteralMatches(UniChar inLiteral, UniChar inTyped)
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	VString a, b;
	a.AppendUniChar(inLiteral);
	b.AppendUniChar(inTyped);
	if (!intl)
		return inLiteral == inTyped;
	return intl->CompareString(a, b, false) == CR_EQUAL;
}

void SetCharAt(VString& ioText, sLONG inPosition, UniChar inChar)
{
	ioText.SetUniChar(inPosition + 1, inChar);
}

// A half of a surrogate pair left alone by a write by position gets the template's
// character back, so the text stays well-formed.
void RepairSplitPairs(VString& ioText, const VString& inTemplate)
{
	std::u16string_view view = ioText.View();
	for (size_t i = 0; i < view.size(); ++i) {
		if (IsPairAt(ioText.View(), i)) {
			++i;
			continue;
		}
		if (IsSurrogate(ioText[VIndex(i)])) {
			UniChar replacement = VIndex(i) < inTemplate.GetLength() ? inTemplate[VIndex(i)] : kDefaultPlaceholder;
			SetCharAt(ioText, sLONG(i), IsSurrogate(replacement) ? kDefaultPlaceholder : replacement);
		}
	}
}

} // namespace

// --- VEntryFilterCharSet

void VEntryFilterCharSet::AddRange(UniChar inFirst, UniChar inLast)
{
	if (inLast < inFirst)
		return;
	// The first range that does not end before inFirst - 1; the new one swallows every range
	// it overlaps or touches from there.
	auto first = std::lower_bound(fRanges.begin(), fRanges.end(), inFirst, [](const std::pair<UniChar, UniChar>& inRange, UniChar inChar) {
		return sLONG(inRange.second) + 1 < sLONG(inChar);
	});
	auto last = first;
	UniChar low = inFirst, high = inLast;
	while (last != fRanges.end() && sLONG(last->first) <= sLONG(inLast) + 1) {
		low = std::min(low, last->first);
		high = std::max(high, last->second);
		++last;
	}
	if (first == last) {
		fRanges.insert(first, { low, high });
		return;
	}
	*first = { low, high };
	fRanges.erase(first + 1, last);
}

void VEntryFilterCharSet::AddCharacters(const VString& inCharacters)
{
	for (UniChar c : inCharacters.View())
		Add(c);
}

bool VEntryFilterCharSet::Contains(UniChar inChar) const
{
	auto range = std::lower_bound(fRanges.begin(), fRanges.end(), inChar, [](const std::pair<UniChar, UniChar>& inRange, UniChar inC) {
		return inRange.second < inC;
	});
	return range != fRanges.end() && range->first <= inChar;
}

// --- VEditFilterGroupMask

bool VEditFilterGroupMask::Accepts(UniChar inChar) const
{
	if (fAcceptance == 0)
		return false;
	if (fAcceptance == -1)
		return true;
	if (fAcceptance & 1)
		return fSet && fSet->Contains(inChar);
	return false;
}

const VEntryFilterCharSet& VEditFilterGroupMask::GetCharacterSet() const
{
	static const VEntryFilterCharSet sNone;
	return fSet ? *fSet : sNone;
}

UniChar VEditFilterGroupMask::Shape(UniChar inChar) const
{
	if (!fUppercase || IsSurrogate(inChar))
		return inChar;
	UChar32 upper = u_toupper(UChar32(inChar));
	return upper <= 0xFFFF ? UniChar(upper) : inChar;
}

// --- VEntryFilterMask

void VEntryFilterMask::Compile(const VString& inFilterText, VDBLanguageContext* inContext, VString& outTemplate, sLONG inValueKind)
{
	outTemplate.Clear();
	fGroups.clear();
	fFilterText = inFilterText;
	if (fFilterText.IsEmpty())
		return;
	ResolveDisplayFormat(inContext, fFilterText, inValueKind);

	UniChar placeholder = kDefaultPlaceholder;
	sLONG acceptance = -1;
	// Each class read makes a new set; the groups after it share that one.
	auto set = std::make_shared<VEntryFilterCharSet>();
	bool uppercase = false;
	sLONG counter = 0;
	std::u16string_view text = fFilterText.View();
	size_t n = text.size(), i = 0;
	while (i < n) {
		UniChar c = text[i];
		if (c == '#') {
			size_t k = 0;
			while (i + k < n && text[i + k] == '#')
				++k;
			auto group = std::make_unique<VEditFilterGroupMask>(this);
			group->SetPlaceholder(placeholder);
			group->SetAcceptance(acceptance);
			group->SetCharacterSet(set);
			group->SetUppercase(uppercase);
			group->SetStart(counter);
			group->SetEnd(counter + sLONG(k) - 1);
			outTemplate.AppendUniCharRepeat(placeholder, VIndex(k));
			counter += sLONG(k);
			AppendGroup(std::move(group));
			i += k;
		} else if (c == '!') {
			if (i + 1 < n)
				placeholder = text[i + 1];
			i += 2;
		} else if (c == '&' || c == '~') {
			if (i + 1 >= n) {
				++i;
				continue;
			}
			uppercase = c == '~';
			UniChar cls = text[i + 1];
			switch (cls) {
				case '9':
				case 'A':
				case 'a':
				case '@': {
					set = std::make_shared<VEntryFilterCharSet>();
					VString members;
					if (cls == '9' || cls == '@')
						members += "0123456789";
					if (cls != '9')
						members += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
					if (cls == 'a' || cls == '@')
						members += "abcdefghijklmnopqrstuvwxyz";
					set->AddCharacters(members);
					acceptance = 1;
					i += 2;
					break;
				}
				case '"': {
					set = std::make_shared<VEntryFilterCharSet>();
					acceptance = 0;
					bool first = true, rangePending = false;
					UniChar rangeFirst = 0;
					size_t j = i + 2;
					for (; j < n && text[j] != '"'; ++j) {
						UniChar s = text[j];
						if (s == ';') {
							first = true;
							rangePending = false;
						} else if (s == '-' && !first) {
							rangePending = true;
						} else if (rangePending) {
							set->AddRange(rangeFirst, s);
							rangePending = false;
							first = true;
						} else {
							set->Add(s);
							rangeFirst = s;
							first = false;
						}
						if (!set->IsEmpty())
							acceptance = 1;
					}
					i = j < n ? j + 1 : n;
					break;
				}
				case '#': ++i; break;
				default: i += 2; break;
			}
		} else {
			size_t k = 0;
			while (i + k < n && !IsFilterSpecial(text[i + k]))
				++k;
			auto group = std::make_unique<VEditFilterGroupMask>(this);
			group->SetLiteral(true);
			group->SetLiteralText(VString(text.substr(i, k)));
			group->SetStart(counter);
			group->SetEnd(counter + sLONG(k) - 1);
			outTemplate.AppendUniChars(text.data() + i, VIndex(k));
			counter += sLONG(k);
			AppendGroup(std::move(group));
			i += k;
		}
	}
	if (fGroups.empty()) {
		auto group = std::make_unique<VEditFilterGroupMask>(this);
		group->SetAcceptance(acceptance);
		group->SetCharacterSet(set);
		group->SetUppercase(uppercase);
		AppendGroup(std::move(group));
	}
}

VString VEntryFilterMask::MakeTemplate() const
{
	VString out;
	if (!HasTemplate())
		return out;
	for (const auto& group : fGroups) {
		if (group->IsLiteral())
			out += group->GetLiteralText();
		else
			out.AppendUniCharRepeat(group->GetPlaceholder(), group->GetEnd() - group->GetStart() + 1);
	}
	return out;
}

void VEntryFilterMask::ApplyTypedText(VString& ioDisplayText, sLONG& ioSelStart, sLONG& ioSelEnd, const VString& inTypedText, sBYTE inDirection) const
{
	// Positions are written one by one: a text shorter than the template (set by code,
	// pasted) gets the template's characters first, so no write falls past its end.
	VString templateText = MakeTemplate();
	if (ioDisplayText.GetLength() < templateText.GetLength())
		ioDisplayText += templateText.GetSubString(ioDisplayText.GetLength() + 1, templateText.GetLength() - ioDisplayText.GetLength());
	sLONG length = ioDisplayText.GetLength();
	sLONG start = std::clamp(ioSelStart, sLONG(0), length), end = std::clamp(ioSelEnd, sLONG(0), length);
	if (start > end)
		std::swap(start, end);
	std::u16string_view typed = inTypedText.View();
	bool deletion = typed.empty();

	if (!HasTemplate()) {
		// No fixed positions: a selection never splits a character outside the basic plane.
		std::u16string_view display = ioDisplayText.View();
		if (start > 0 && start < length && IsLowSurrogate(display[size_t(start)]) && IsHighSurrogate(display[size_t(start) - 1]))
			--start;
		if (end > 0 && end < length && IsLowSurrogate(display[size_t(end)]) && IsHighSurrogate(display[size_t(end) - 1]))
			++end;
		if (deletion) {
			if (length > 0)
				ioDisplayText.Remove(start + 1, end - start);
			ioSelStart = ioSelEnd = start;
			return;
		}
		const VEditFilterGroupMask* group = IsEmpty() ? nullptr : fGroups[0].get();
		VString kept;
		for (size_t i = 0; i < typed.size(); ++i) {
			if (IsPairAt(typed, i)) {
				// A pair is one character: kept whole where any character is, else dropped whole.
				if (!group || group->AcceptsAnyCharacter())
					kept.AppendUniChars(typed.data() + i, 2);
				++i;
				continue;
			}
			if (IsSurrogate(typed[i]))
				continue;
			UniChar c = group ? group->Shape(typed[i]) : typed[i];
			if (!group || group->Accepts(c))
				kept.AppendUniChar(c);
		}
		if (kept.IsEmpty())
			return;
		ioDisplayText.Remove(start + 1, end - start);
		ioDisplayText.Insert(kept, start + 1);
		ioSelStart = ioSelEnd = start + kept.GetLength();
		return;
	}

	sLONG displayLength = length;

	const sLONG clampedEnd = end;
	sLONG lastWritten = -1;
	size_t ti = 0;
	sLONG d = start;
	VEditFilterGroupMaskIterator iterator(this);
	const VEditFilterGroupMask* group = iterator.FindGroupAt(start, nullptr);
	auto write = [&](sLONG inPosition, UniChar inChar) {
		if (inPosition < displayLength)
			SetCharAt(ioDisplayText, inPosition, inChar);
	};
	while (group) {
		if (ti >= typed.size() && d >= end)
			break;
		if (group->IsLiteral()) {
			const VString& literal = group->GetLiteralText();
			for (VIndex k = 0; k < literal.GetLength() && ti < typed.size(); ++k, ++ti)
				if (!LiteralMatches(literal[k], typed[ti]))
					break;
			// From a start inside the literal, the next group still begins where it begins.
			d = std::max(d, group->GetEnd() + 1);
		} else if (d <= group->GetEnd()) {
			while (d <= group->GetEnd() && (ti < typed.size() || d < end)) {
				if (deletion) {
					write(d, group->GetPlaceholder());
					lastWritten = d++;
				} else if (ti < typed.size()) {
					if (IsPairAt(typed, ti)) {
						// Both units of a pair land in this group, or neither does.
						if (group->AcceptsAnyCharacter() && d + 1 <= group->GetEnd()) {
							write(d, typed[ti]);
							write(d + 1, typed[ti + 1]);
							lastWritten = d + 1;
							d += 2;
						}
						ti += 2;
						continue;
					}
					UniChar c = group->Shape(typed[ti++]);
					if (IsSurrogate(c) || !group->Accepts(c))
						continue;
					write(d, c);
					lastWritten = d++;
				} else
					end = d;
			}
		}
		group = iterator.Next(false);
	}
	RepairSplitPairs(ioDisplayText, templateText);

	if (lastWritten < 0) {
		ioSelStart = start;
		ioSelEnd = clampedEnd;
		AdjustSelection(ioSelStart, ioSelEnd, 0);
		return;
	}
	if (inDirection > 0)
		ioSelStart = ioSelEnd = lastWritten + 1;
	else if (inDirection < 0) {
		ioSelStart = lastWritten - 1;
		ioSelEnd = lastWritten + 1;
	} else {
		ioSelStart = lastWritten;
		ioSelEnd = lastWritten + 1;
	}
	AdjustSelection(ioSelStart, ioSelEnd, inDirection);
}

bool VEntryFilterMask::AdjustSelection(sLONG& ioSelStart, sLONG& ioSelEnd, sBYTE inDirection) const
{
	if (!HasTemplate())
		return true;
	bool reversed = ioSelEnd < ioSelStart;
	sLONG p = reversed ? ioSelStart - 1 : ioSelStart;
	VEditFilterGroupMaskIterator iterator(this);
	const VEditFilterGroupMask* firstPlaceholder = iterator.First(true);
	const VEditFilterGroupMask* lastPlaceholder = iterator.Last(true);
	bool placed = false;
	if (firstPlaceholder) {
		const VEditFilterGroupMask* covering = iterator.FindGroupAt(p, nullptr);
		if (covering) {
			if (covering->IsLiteral()) {
				const VEditFilterGroupMask* other = inDirection >= 0 ? iterator.Next(true) : iterator.Previous(true);
				if (other)
					p = inDirection >= 0 ? other->GetStart() : other->GetEnd();
				else
					p = inDirection >= 0 ? lastPlaceholder->GetEnd() : firstPlaceholder->GetStart();
			}
			placed = true;
		}
	}
	if (!placed) {
		if (!firstPlaceholder)
			return false;
		p = p < firstPlaceholder->GetStart() ? firstPlaceholder->GetStart() : lastPlaceholder->GetEnd() + 1;
	}
	if (reversed) {
		ioSelEnd = p;
		ioSelStart = p + 1;
	} else {
		ioSelStart = p;
		ioSelEnd = p + 1;
	}
	return true;
}

void VEntryFilterMask::LayOutValue(const VString& inValue, VString& outText, sLONG inStartPosition, bool inPad) const
{
	outText.Clear();
	if (IsEmpty()) {
		outText = inValue;
		return;
	}
	std::u16string_view value = inValue.View();
	if (IsTemplateLess()) {
		const VEditFilterGroupMask& group = *fGroups[0];
		for (size_t i = 0; i < value.size(); ++i) {
			if (IsPairAt(value, i)) {
				if (group.AcceptsAnyCharacter())
					outText.AppendUniChars(value.data() + i, 2);
				++i;
				continue;
			}
			UniChar c = group.Shape(value[i]);
			if (!IsSurrogate(c) && group.Accepts(c))
				outText.AppendUniChar(c);
		}
		return;
	}
	if (value.empty())
		return;
	VEditFilterGroupMaskIterator iterator(this);
	sLONG offset = 0;
	const VEditFilterGroupMask* group = iterator.FindGroupAt(inStartPosition, &offset);
	size_t vi = 0;
	for (; group; group = iterator.Next(false), offset = 0) {
		if (group->IsLiteral()) {
			outText += group->GetLiteralText();
			continue;
		}
		sLONG room = group->GetEnd() - group->GetStart() + 1 - offset;
		while (room > 0 && vi < value.size()) {
			if (IsPairAt(value, vi)) {
				if (group->AcceptsAnyCharacter() && room >= 2) {
					outText.AppendUniChars(value.data() + vi, 2);
					room -= 2;
				}
				vi += 2;
				continue;
			}
			UniChar c = group->Shape(value[vi++]);
			if (!IsSurrogate(c) && group->Accepts(c)) {
				outText.AppendUniChar(c);
				--room;
			}
		}
		if (room > 0) {
			if (!inPad)
				break;
			outText.AppendUniCharRepeat(group->GetPlaceholder(), room);
		}
	}
}

// --- VEditFilterGroupMaskIterator

VEditFilterGroupMaskIterator::VEditFilterGroupMaskIterator(const VEntryFilterMask* inMask)
	: fMask(inMask)
{
	if (fMask)
		fMask->Retain();
}

VEditFilterGroupMaskIterator::~VEditFilterGroupMaskIterator()
{
	if (fMask)
		fMask->Release();
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::Current() const
{
	if (!fMask || fIndex < 0 || fIndex >= sLONG(fMask->GetGroups().size()))
		return nullptr;
	return fMask->GetGroups()[size_t(fIndex)].get();
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::FindGroupAt(sLONG inPosition, sLONG* outOffset)
{
	if (!fMask)
		return nullptr;
	const auto& groups = fMask->GetGroups();
	for (size_t i = 0; i < groups.size(); ++i) {
		if (groups[i]->GetStart() <= inPosition && inPosition <= groups[i]->GetEnd()) {
			fIndex = sLONG(i);
			if (outOffset)
				*outOffset = inPosition - groups[i]->GetStart();
			return groups[i].get();
		}
	}
	return nullptr;
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::First(bool inPlaceholdersOnly)
{
	if (!fMask)
		return nullptr;
	const auto& groups = fMask->GetGroups();
	for (size_t i = 0; i < groups.size(); ++i)
		if (!inPlaceholdersOnly || !groups[i]->IsLiteral()) {
			fIndex = sLONG(i);
			return groups[i].get();
		}
	return nullptr;
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::Last(bool inPlaceholdersOnly)
{
	if (!fMask)
		return nullptr;
	const auto& groups = fMask->GetGroups();
	for (size_t i = groups.size(); i-- > 0;)
		if (!inPlaceholdersOnly || !groups[i]->IsLiteral()) {
			fIndex = sLONG(i);
			return groups[i].get();
		}
	return nullptr;
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::Next(bool inPlaceholdersOnly)
{
	if (!fMask || fMask->GetGroups().size() < 2)
		return nullptr;
	const auto& groups = fMask->GetGroups();
	for (sLONG i = fIndex + 1; i < sLONG(groups.size()); ++i)
		if (!inPlaceholdersOnly || !groups[size_t(i)]->IsLiteral()) {
			fIndex = i;
			return groups[size_t(i)].get();
		}
	fIndex = sLONG(groups.size());
	return nullptr;
}

const VEditFilterGroupMask* VEditFilterGroupMaskIterator::Previous(bool inPlaceholdersOnly)
{
	if (!fMask || fMask->GetGroups().size() < 2)
		return nullptr;
	const auto& groups = fMask->GetGroups();
	for (sLONG i = fIndex - 1; i >= 0; --i)
		if (!inPlaceholdersOnly || !groups[size_t(i)]->IsLiteral()) {
			fIndex = i;
			return groups[size_t(i)].get();
		}
	fIndex = -1;
	return nullptr;
}

// --- Free functions

VEntryFilterMask* CreateEntryFilterMask(const VString& inFilterText, VDBLanguageContext* inContext, VString& outTemplate, sLONG inValueKind)
{
	auto* mask = new VEntryFilterMask();
	mask->Compile(inFilterText, inContext, outTemplate, inValueKind);
	return mask;
}

sLONG ExtractEnteredText(const VEntryFilterMask* inMask, const VString& inDisplayText, VString& outText)
{
	if (!HasTemplate(inMask)) {
		outText = inDisplayText;
		return outText.GetLength();
	}
	outText.Clear();
	for (const auto& group : inMask->GetGroups()) {
		if (group->IsLiteral())
			continue;
		for (sLONG p = group->GetStart(); p <= group->GetEnd(); ++p)
			outText.AppendUniChar(p < inDisplayText.GetLength() ? inDisplayText[p] : group->GetPlaceholder());
	}
	return outText.GetLength();
}

bool HasTemplate(const VEntryFilterMask* inMask)
{
	return inMask && inMask->HasTemplate();
}

sLONG CountPlaceholderPositions(const VEntryFilterMask* inMask)
{
	if (!HasTemplate(inMask))
		return -1;
	sLONG count = 0;
	for (const auto& group : inMask->GetGroups())
		if (!group->IsLiteral())
			count += group->GetEnd() - group->GetStart() + 1;
	return count;
}

#pragma once

// Entry filters: a filter text ("#" positions, "!" placeholder, "&"/"~" character classes,
// literals) compiled into an ordered list of groups. A mask without group filters nothing;
// one group without positions (start -1) tests characters only; otherwise the groups cover
// the positions of a template, which an empty entry shows.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <memory>
#include <utility>
#include <vector>

class VDBLanguageContext;
class VEntryFilterMask;

// The characters a group accepts, kept as sorted, disjoint, non-adjacent ranges: a filter of
// wide ranges costs a few pairs, whatever the ranges' extent.
class VEntryFilterCharSet {
public:
	void Add(ulmo::UniChar inChar) { AddRange(inChar, inChar); }
	// Nothing when inLast is before inFirst.
	void AddRange(ulmo::UniChar inFirst, ulmo::UniChar inLast);
	void AddCharacters(const ulmo::VString& inCharacters);
	bool Contains(ulmo::UniChar inChar) const;
	bool IsEmpty() const { return fRanges.empty(); }
	void Clear() { fRanges.clear(); }
	const std::vector<std::pair<ulmo::UniChar, ulmo::UniChar>>& GetRanges() const { return fRanges; }

private:
	std::vector<std::pair<ulmo::UniChar, ulmo::UniChar>> fRanges;
};

class VEditFilterGroupMask {
public:
	explicit VEditFilterGroupMask(VEntryFilterMask* inOwner)
		: fOwner(inOwner)
	{}

	VEntryFilterMask* GetOwner() const { return fOwner; }
	bool IsLiteral() const { return fLiteral; }
	void SetLiteral(bool inLiteral) { fLiteral = inLiteral; }
	ulmo::sLONG GetStart() const { return fStart; }
	void SetStart(ulmo::sLONG inStart) { fStart = inStart; }
	ulmo::sLONG GetEnd() const { return fEnd; }
	void SetEnd(ulmo::sLONG inEnd) { fEnd = inEnd; }
	ulmo::UniChar GetPlaceholder() const { return fPlaceholder; }
	void SetPlaceholder(ulmo::UniChar inPlaceholder) { fPlaceholder = inPlaceholder; }
	bool IsUppercase() const { return fUppercase; }
	void SetUppercase(bool inUppercase) { fUppercase = inUppercase; }
	const ulmo::VString& GetLiteralText() const { return fLiteralText; }
	void SetLiteralText(const ulmo::VString& inText) { fLiteralText = inText; }
	ulmo::sLONG GetAcceptance() const { return fAcceptance; }
	void SetAcceptance(ulmo::sLONG inAcceptance) { fAcceptance = inAcceptance; }
	const VEntryFilterCharSet& GetCharacterSet() const;
	// The groups compiled under one class share its set.
	void SetCharacterSet(std::shared_ptr<const VEntryFilterCharSet> inSet) { fSet = std::move(inSet); }

	// -1 any character, 0 none, else (bit 0) the members of the set.
	bool Accepts(ulmo::UniChar inChar) const;
	bool AcceptsAnyCharacter() const { return fAcceptance == -1; }
	// The character as this group stores it: upper-cased when flagged.
	ulmo::UniChar Shape(ulmo::UniChar inChar) const;

private:
	VEntryFilterMask* fOwner; // not counted
	bool fLiteral = false;
	ulmo::sLONG fStart = -1;
	ulmo::sLONG fEnd = -1;
	ulmo::UniChar fPlaceholder = '_';
	bool fUppercase = false;
	ulmo::sLONG fAcceptance = 0;
	std::shared_ptr<const VEntryFilterCharSet> fSet;
	ulmo::VString fLiteralText;
};

class VEntryFilterMask : public ulmo::IRefCountable {
public:
	VEntryFilterMask() = default;

	void Compile(const ulmo::VString& inFilterText, VDBLanguageContext* inContext, ulmo::VString& outTemplate, ulmo::sLONG inValueKind);
	// Typed text replaces the selection through the groups (an empty text deletes it); the
	// selection then follows the direction (+1 forward, -1 backward, 0 none).
	void ApplyTypedText(ulmo::VString& ioDisplayText, ulmo::sLONG& ioSelStart, ulmo::sLONG& ioSelEnd, const ulmo::VString& inTypedText, ulmo::sBYTE inDirection) const;
	// Puts a templated selection on one placeholder position; false when there is none.
	bool AdjustSelection(ulmo::sLONG& ioSelStart, ulmo::sLONG& ioSelEnd, ulmo::sBYTE inDirection) const;
	void LayOutValue(const ulmo::VString& inValue, ulmo::VString& outText, ulmo::sLONG inStartPosition, bool inPad) const;

	bool IsEmpty() const { return fGroups.empty(); }
	bool IsTemplateLess() const { return fGroups.size() == 1 && fGroups[0]->GetStart() == -1; }
	bool HasTemplate() const { return !IsEmpty() && !IsTemplateLess(); }
	const ulmo::VString& GetResolvedFilterText() const { return fFilterText; }
	const std::vector<std::unique_ptr<VEditFilterGroupMask>>& GetGroups() const { return fGroups; }
	// The text an empty templated entry shows (empty without a template).
	ulmo::VString MakeTemplate() const;

private:
	~VEntryFilterMask() override = default;
	void AppendGroup(std::unique_ptr<VEditFilterGroupMask> inGroup) { fGroups.push_back(std::move(inGroup)); }

	std::vector<std::unique_ptr<VEditFilterGroupMask>> fGroups;
	ulmo::VString fFilterText;
};

// Walks a mask's groups; holds a reference on the mask.
class VEditFilterGroupMaskIterator {
public:
	explicit VEditFilterGroupMaskIterator(const VEntryFilterMask* inMask);
	~VEditFilterGroupMaskIterator();
	VEditFilterGroupMaskIterator(const VEditFilterGroupMaskIterator&) = delete;
	VEditFilterGroupMaskIterator& operator=(const VEditFilterGroupMaskIterator&) = delete;

	// The first group covering the position (and the position's offset in it), or none.
	const VEditFilterGroupMask* FindGroupAt(ulmo::sLONG inPosition, ulmo::sLONG* outOffset);
	const VEditFilterGroupMask* First(bool inPlaceholdersOnly);
	const VEditFilterGroupMask* Last(bool inPlaceholdersOnly);
	const VEditFilterGroupMask* Next(bool inPlaceholdersOnly);
	const VEditFilterGroupMask* Previous(bool inPlaceholdersOnly);
	const VEditFilterGroupMask* Current() const;

private:
	const VEntryFilterMask* fMask;
	ulmo::sLONG fIndex = 0;
};

// A new mask with one reference, compiled; its template written to outTemplate.
VEntryFilterMask* CreateEntryFilterMask(const ulmo::VString& inFilterText, VDBLanguageContext* inContext, ulmo::VString& outTemplate, ulmo::sLONG inValueKind);
ulmo::sLONG ExtractEnteredText(const VEntryFilterMask* inMask, const ulmo::VString& inDisplayText, ulmo::VString& outText);
bool HasTemplate(const VEntryFilterMask* inMask);
ulmo::sLONG CountPlaceholderPositions(const VEntryFilterMask* inMask);

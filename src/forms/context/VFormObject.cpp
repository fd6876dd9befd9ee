/*
 * Answers questions about one form object by looking up its description record afresh on each
 * call, so nothing read from the record is kept here. A missing header or record gives a neutral
 * answer: an empty name, kind 0, an empty rectangle, method 0 or false. Tests such as
 * ContainsPoint and IsEnterable build on those getters, and ExecuteObjectMethod checks the method
 * and the event before it hands the run to the context.
 */
#include "forms/context/VFormObject.h"

#include "forms/context/VFormContext.h"
#include "forms/datasources/VDataSource.h"
#include "forms/descriptions/FormEvents.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

using namespace ulmo;

namespace {

// Active objects of the form record (fields, variables, buttons and the other controls).
constexpr uint8_t kActiveObjectKind = 9;
// The name of an object whose description has none.
const VString kNoName;

} // namespace

VFormObject::VFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: fContext(inContext)
	, fDescription(inDescription)
	, fPage(inPage)
	, fSource(inSource, false)
{}

VFormObject::~VFormObject() = default;

// The reference points into the description's header or at kNoName, so it must not be held longer
// than the description.
const VString& VFormObject::GetName() const
{
	RecordHeader* header = GetRecordHeader(fDescription);
	return header && header->fName ? *header->fName : kNoName;
}

uint8_t VFormObject::GetKind() const
{
	RecordHeader* header = GetRecordHeader(fDescription);
	return header ? header->fKind : 0;
}

MacRect VFormObject::GetRect() const
{
	ObjectDescriptionRecord* record = GetObjectRecord(fDescription);
	return record ? record->fRect : MacRect{};
}

bool VFormObject::MatchesName(const VString& inPattern) const
{
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const VString& name = GetName();
	// Without a collator the names must be equal, and "@" is then an ordinary character.
	return collator ? collator->EqualString_Like(name.View(), inPattern.View(), false) : name == inPattern;
}

bool VFormObject::IsShown() const
{
	RecordHeader* header = GetRecordHeader(fDescription);
	return header && (header->fFlags & kRecordFlagHidden) == 0;
}

bool VFormObject::ContainsPoint(int16_t inX, int16_t inY) const
{
	MacRect rect = GetRect();
	// The right and bottom edges lie outside: with fLeft 10 and fRight 20, x 19 hits and 20
	// misses. An empty rectangle holds no point.
	return inX >= rect.fLeft && inX < rect.fRight && inY >= rect.fTop && inY < rect.fBottom;
}

bool VFormObject::IsEnterable() const
{
	ObjectDescriptionRecord* record = GetObjectRecord(fDescription);
	return record && GetKind() == kActiveObjectKind && (record->fOptions & kObjectOptionFocusable) != 0;
}

bool VFormObject::HasEvent(int32_t inEvent) const
{
	ObjectDescriptionRecord* record = GetObjectRecord(fDescription);
	return record && IsEventInSet(record->fEvents, inEvent);
}

sLONG VFormObject::GetMethodID() const
{
	ObjectDescriptionRecord* record = GetObjectRecord(fDescription);
	return record ? record->fMethodReference : 0;
}

int32_t VFormObject::ExecuteObjectMethod(int32_t inEvent)
{
	sLONG method = GetMethodID();
	if (method == 0 || !HasEvent(inEvent) || !fContext)
		return 0;
	return fContext->RunMethod(method, inEvent, GetName());
}

bool VFormObject::MatchesShortcut(const VString& inKey, uint16_t inModifiers) const
{
	ObjectDescriptionRecord* record = GetObjectRecord(fDescription);
	if (!record || GetKind() != kActiveObjectKind || !record->fParts || inKey.IsEmpty())
		return false;
	VString key = record->fParts->fShortcutKey;
	if (key.IsEmpty())
		return false;
	VString wanted = inKey;
	// An upper-case letter stands for its lower-case key.
	auto lower = [](VString& ioText) {
		// Changes the first character alone, and just for A to Z: "S" (83) becomes "s" (115).
		if (!ioText.IsEmpty() && ioText.GetUniChar(1) >= 'A' && ioText.GetUniChar(1) <= 'Z')
			ioText.SetUniChar(1, UniChar(ioText.GetUniChar(1) + ('a' - 'A')));
	};
	lower(key);
	lower(wanted);
	// The modifiers must be equal as a whole, so an extra one held down fails the match.
	return key == wanted && record->fShortcutModifiers == inModifiers;
}

/*
 * Answers questions about fields, tables and the relations leaving fields by reading the property
 * bags of the engine objects. A reader goes from the proxy and field number to the engine object,
 * takes its bag, and passes the bag, null or not, to a key lookup or to an element search. The
 * bags come back retained, so the functions hold them in a VRefPtr for the length of the call.
 * Nothing is cached: a new question fetches the bag again. The functions share no state and may be
 * called in any order.
 */
#include "database/access/FieldProperties.h"

#include "database/access/StructureAccess.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace {

bool ReadFieldBool(const VDBQzTableProxy* inProxy, sWORD inField, const VBagKeyBool& inKey)
{
	// The false makes the VRefPtr adopt the reference GetFieldProperties already took; retaining
	// once more would leak the bag at each call.
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	return GetBagBool(bag.Get(), inKey);
}

} // namespace

VValueBag* GetFieldProperties(const VDBQzTableProxy* inProxy, sWORD inField)
{
	// The field is held only while it is asked for its bag. The bag carries a reference of its
	// own, so it may outlive this one and the caller must release it.
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	return field ? field->RetainProperties() : nullptr;
}

bool IsFieldEnterable(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return ReadFieldBool(inProxy, inField, PropertyKeys::enterable);
}

bool IsFieldVisible(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return ReadFieldBool(inProxy, inField, PropertyKeys::visible);
}

bool IsFieldModifiable(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return ReadFieldBool(inProxy, inField, PropertyKeys::modifiable);
}

bool IsFieldMandatory(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return ReadFieldBool(inProxy, inField, PropertyKeys::mandatory);
}

bool GetFieldEnumerationId(const VDBQzTableProxy* inProxy, sWORD inField, sLONG* outId)
{
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	sLONG id = GetBagLong(bag.Get(), PropertyKeys::enumeration_id);
	// Written whatever the result: without the attribute the caller gets the key's default
	// together with false. An id of 0 differs from that default of -1 and counts as a choice list.
	if (outId)
		*outId = id;
	return id != PropertyKeys::enumeration_id.fDefault;
}

bool IsFieldMultiLine(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	VString mode;
	GetStringAttribute(bag.Get(), PropertyKeys::multi_line, mode);
	// The field's type is looked up for this value only. An explicit "true" wins over the type,
	// and other texts such as "false" end as false even for a text field.
	if (mode.EqualToStringRaw(VString("default")))
		return GetFieldTypeAndLength(inProxy, inField, nullptr, false) == LFT_TEXT;
	return mode.EqualToStringRaw(VString("true"));
}

bool GetFieldTipText(const VDBQzTableProxy* inProxy, sWORD inField, VString& outText)
{
	// Cleared first, so a field without a tip does not leave the caller's earlier text behind.
	outText.Clear();
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	// Elements are numbered from 1, and only the first "tip" is used. The pointer is borrowed, so
	// bag must stay alive until the text is copied out.
	VValueBag* tip = bag ? bag->GetNthElement("tip", 1) : nullptr;
	return tip && tip->GetCData(outText);
}

bool GetCommentOfFormat(const VValueBag* inBag, const char* inFormat, VString& outText)
{
	outText.Clear();
	if (!inBag)
		return false;
	VString format;
	// The first comment of the wanted format decides: if its text cannot be read the result is
	// false and later ones are not tried. With the formats "text" and "rtf" and "rtf" wanted, i =
	// 1 is passed over and i = 2 answers. A comment without a "format" is skipped before the text
	// left in format by an earlier turn can be compared.
	for (VIndex i = 1; i <= inBag->GetElementsCount("comment"); ++i) {
		VValueBag* comment = inBag->GetNthElement("comment", i);
		if (comment && comment->GetString("format", format) && format.EqualToStringRaw(VString(inFormat)))
			return comment->GetCData(outText);
	}
	return false;
}

bool GetFieldComment(const VDBQzTableProxy* inProxy, sWORD inField, VString& outText)
{
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	return GetCommentOfFormat(bag.Get(), "rtf", outText);
}

bool GetTableComment(const VDBQzTableProxy* inProxy, VString& outText)
{
	// Unlike a field, the table is used as a borrowed pointer; only its bag is adopted and
	// released.
	CDBQzTable* table = GetProxyEngineTable(inProxy);
	VRefPtr<VValueBag> bag(table ? table->RetainProperties() : nullptr, false);
	return GetCommentOfFormat(bag.Get(), "rtf", outText);
}

// One bag serves the six property bits, while the unique and indexed bits come from separate
// lookups. Bits 1 to 7 and 9 stay 0. A visible, enterable, modifiable field with nothing else set
// gives bits 10 and 11, that is 0x0C00.
uWORD GetFieldFlagsWord(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<VValueBag> bag(GetFieldProperties(inProxy, inField), false);
	uWORD flags = 0;
	if (GetBagBool(bag.Get(), PropertyKeys::entry_autofill))
		flags |= 1u << 0;
	// The only inverted bit: it is set for a field that is not visible.
	if (!GetBagBool(bag.Get(), PropertyKeys::visible))
		flags |= 1u << 8;
	if (GetBagBool(bag.Get(), PropertyKeys::enterable))
		flags |= 1u << 10;
	if (GetBagBool(bag.Get(), PropertyKeys::modifiable))
		flags |= 1u << 11;
	if (GetBagLong(bag.Get(), PropertyKeys::enumeration_id) != PropertyKeys::enumeration_id.fDefault)
		flags |= 1u << 12;
	if (GetBagBool(bag.Get(), PropertyKeys::mandatory))
		flags |= 1u << 13;
	if (IsFieldUnique(inProxy, inField))
		flags |= 1u << 14;
	if (IsFieldIndexed(inProxy, inField))
		flags |= 1u << 15;
	return flags;
}

sWORD GetFirstVisibleField(const VDBQzTableProxy* inProxy)
{
	// Numbers run from 1, which leaves 0 free for "none". A number within the count may have no
	// field, so existence is tested first; otherwise the default of "visible" would speak for a
	// missing field.
	for (sWORD n = 1; n <= CountFields(inProxy); ++n)
		if (FieldExists(inProxy, n) && IsFieldVisible(inProxy, n))
			return n;
	return 0;
}

bool IsTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields)
{
	if (!IsTableVisibleAndNotTrashed(inProxy))
		return false;
	// The fields are scanned only on request and only once the table itself has passed.
	return !inCheckFields || GetFirstVisibleField(inProxy) != 0;
}

VValueBag* GetRelationProperties(const VDBQzTableProxy* inProxy, sWORD inField)
{
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(inProxy, inField), false);
	return relation ? relation->RetainProperties() : nullptr;
}

bool GetRelationBoolean(const VDBQzTableProxy* inProxy, sWORD inField, const VBagKeyBool& inKey)
{
	VRefPtr<VValueBag> bag(GetRelationProperties(inProxy, inField), false);
	return GetBagBool(bag.Get(), inKey);
}

// A result equal to the key's default does not tell a stored value from a missing relation or
// attribute.
sLONG GetRelationInteger(const VDBQzTableProxy* inProxy, sWORD inField, const VBagKeyLong& inKey)
{
	VRefPtr<VValueBag> bag(GetRelationProperties(inProxy, inField), false);
	return GetBagLong(bag.Get(), inKey);
}

bool IsRelationAutoFill(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return GetRelationBoolean(inProxy, inField, PropertyKeys::entry_autofill);
}

bool IsRelationAutoCreate(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return GetRelationBoolean(inProxy, inField, PropertyKeys::entry_create);
}

bool IsRelationWildcardChoice(const VDBQzTableProxy* inProxy, sWORD inField)
{
	return GetRelationBoolean(inProxy, inField, PropertyKeys::entry_wildchar);
}

bool GetChoiceField(CDBQzRelation* inRelation, VDBQzTableProxy** outProxy, sWORD* outField)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (inRelation) {
		VRefPtr<VValueBag> bag(inRelation->RetainProperties(), false);
		sLONG choice = GetBagLong(bag.Get(), PropertyKeys::choice_field);
		CDBQzField* end = inRelation->GetEndField();
		CDBQzTable* table = end ? end->GetTable() : nullptr;
		// Checked before the cast to sWORD: 32768 would otherwise become -32768. Zero and negative
		// values mean no choice field.
		if (choice > 0 && choice <= 32767 && table) {
			proxy = GetTableProxy(table->GetNumber());
			field = sWORD(choice);
		}
	}
	// The number comes from a property and may name no field: a choice of 12 in a table of 10
	// fields fails here. Both outputs then become null and 0 together, so a caller never sees a
	// proxy without its field.
	bool ok = proxy && FieldExists(proxy, field);
	if (outProxy)
		*outProxy = ok ? proxy : nullptr;
	if (outField)
		*outField = ok ? field : 0;
	return ok;
}

bool GetFieldChoiceField(const VDBQzTableProxy* inProxy, sWORD inField, VDBQzTableProxy** outProxy, sWORD* outField)
{
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(inProxy, inField), false);
	return GetChoiceField(relation.Get(), outProxy, outField);
}

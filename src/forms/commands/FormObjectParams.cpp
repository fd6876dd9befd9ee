/*
 * Turns the leading parameters of a form object command into form objects, or applies a callback
 * to the objects that match. FindFormObjectByParams and ForEachDesignatedFormObject follow the
 * same path: read the designation, pick the form, build a pointer if a cell was given, then match.
 * Wrappers such as GetFirstDesignated start that path at index 0 and work out the next parameter
 * from where the index ends. Nothing is kept between calls, so a command that asks for the next
 * parameter and then iterates reads its designation twice.
 */
#include "forms/commands/FormObjectParams.h"

#include "forms/listbox/VFormGridObject.h"

#include "database/access/StructureAccess.h"
#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/ParameterGetters.h"

using namespace ulmo;

VFormObjectRef* GetParamFormObjectRef(CommandCallBlock& ioBlock, int32_t& outNext)
{
	if (IsParamStar(ioBlock, 1)) {
		outNext = 3;
		VString name;
		(void)GetParamString(ioBlock, 2, name);
		return new VFormObjectRef(name, false);
	}
	// Set before the reference is read, so the caller has the number even when null is returned
	// below.
	outNext = 2;
	if (IsParamFieldRef(ioBlock, 1)) {
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		if (!GetParamFieldRef(ioBlock, 1, &table, &field, true))
			return nullptr;
		// A field is designated by bracketed text: table People and field Name give
		// "[People]Name". The true flag tells it apart from a name given after the star, which is
		// passed with false.
		VString tableName, fieldName, designation("[");
		GetTableName(table, tableName);
		GetFieldName(table, field, fieldName);
		designation.AppendString(tableName);
		designation.AppendString(VString("]"));
		designation.AppendString(fieldName);
		return new VFormObjectRef(designation, true);
	}
	VariableDescriptor variable;
	if (!GetParamVariableDescriptor(ioBlock, 1, variable, true))
		return nullptr;
	// fName is length-prefixed: byte 0 holds the length and the characters start at byte 1.
	VString name;
	(void)name.FromBlock(variable.fName + 1, variable.fName[0], VTC_MacOSAnsi);
	return new VFormObjectRef(name, true);
}

VFormContext* GetCommandFormContext(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	saisierec* entry = saisierec::GetRunningEntry(context);
	if (!entry)
		entry = GetModalEntry(context);
	// Without a form taking input, the form the process prints object by object.
	return entry ? entry->GetFormContext() : GetObjectPrintingFormContext(context);
}

saisierec* GetCommandEntryContext(CommandCallBlock& ioBlock)
{
	// Looks only at the frame, with no fallback to a modal run or a printed form, so this can be
	// null while GetCommandFormContext finds a form.
	return ioBlock.frame ? ioBlock.frame->GetEntryContext() : nullptr;
}

VQzPointer* MakeDesignatedPointer(VDBLanguageContext* inContext, const LanguageValue* inCell)
{
	if (!inCell)
		return nullptr;
	VariableDescriptor variable;
	if (GetVariableDescriptor(*inCell, variable))
		return MakeVariablePointerInContext(inContext, variable.fScope, variable.fName, variable.fIndex1, variable.fIndex2);
	return inCell->fKind == kFieldReference ? MakePointerFromFieldCell(inCell) : nullptr;
}

VFormObjectRef* FindFormObjectByParams(CommandCallBlock& ioBlock, VFormObject*& outFirst, int32_t& ioIndex)
{
	outFirst = nullptr;
	const LanguageValue* cell = nullptr;
	VString name;
	// Read before the form is checked, so ioIndex has moved over the designation even when there
	// is no form; callers add 1 to it regardless.
	GetParamObjectOrName(ioBlock, ioIndex, cell, name);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form)
		return nullptr;
	VFormObjectRef* reference = nullptr;
	if (!cell) {
		reference = new VFormObjectRef(name, false);
	} else {
		// The form's language context comes first when resolving the variable; the command's own
		// is used only if the form has none.
		VDBLanguageContext* context = form->GetLanguageContext() ? form->GetLanguageContext() : GetCommandContext(ioBlock);
		VRefPtr<VQzPointer> pointer(MakeDesignatedPointer(context, cell), false);
		if (!pointer)
			return nullptr;
		reference = new VFormObjectRef(pointer.Get(), VString(), context);
	}
	// The reference is returned even when nothing matches, so a non-null result does not mean that
	// outFirst is set.
	outFirst = FindFirstDesignatedFormObject(form, *reference);
	return reference;
}

VFormObject* GetParamFormObject(CommandCallBlock& ioBlock, int32_t& ioIndex)
{
	VFormObject* first = nullptr;
	// Takes over the retained reference and releases it on return; only the object pointer leaves
	// the function.
	VRefPtr<VFormObjectRef> reference(FindFormObjectByParams(ioBlock, first, ioIndex), false);
	return first;
}

void ForEachDesignatedFormObject(CommandCallBlock& ioBlock, int32_t& ioIndex, const std::function<void(VFormObject&, bool, const VFormObjectRef&)>& inApply)
{
	const LanguageValue* cell = nullptr;
	VString name;
	GetParamObjectOrName(ioBlock, ioIndex, cell, name);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form)
		return;
	// Matching goes by name or by pointer, never both: the unused one is passed as null or as an
	// empty string.
	if (!cell) {
		ForEachMatchingFormObject(form, nullptr, name, inApply);
		return;
	}
	VDBLanguageContext* context = form->GetLanguageContext() ? form->GetLanguageContext() : GetCommandContext(ioBlock);
	VRefPtr<VQzPointer> pointer(MakeDesignatedPointer(context, cell), false);
	if (pointer)
		ForEachMatchingFormObject(form, pointer.Get(), VString(), inApply);
}

VFormObject* FindDesignatedObject(CommandCallBlock& ioBlock, VFormContext& inForm, const VFormObjectRef& inReference)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormObject* object = entry ? entry->GetCurrentObject() : nullptr;
	// Several objects can match one reference, for example two inputs showing the same variable;
	// the current one wins over the first in iteration order.
	return object && object->MatchesRef(inReference) ? object : FindFirstDesignatedFormObject(&inForm, inReference);
}

void GetDesignatedObjectSelection(CommandCallBlock& ioBlock, VFormContext& inForm, const VFormObjectRef& inReference, int32_t& outStart, int32_t& outEnd)
{
	// These values remain when no object matches, when it is of neither kind below, or when the
	// area has no view.
	outStart = -1;
	outEnd = -2;
	VFormObject* object = FindDesignatedObject(ioBlock, inForm, inReference);
	if (auto* control = dynamic_cast<VFormObject_Control*>(object)) {
		control->GetSelection(outStart, outEnd);
	} else if (auto* area = dynamic_cast<VFormObject_Quillon*>(object); area && area->GetView()) {
		// A styled-document area's selection in its focused text, as a text input's: from 1,
		// the end one past the last character selected.
		sLONG start = 0, end = 0;
		// The view counts from 0, so both ends move up by one: with the first five characters
		// selected, 0 and 5 become 1 and 6.
		area->GetView()->GetSelection(start, end);
		outStart = start + 1;
		outEnd = end + 1;
	}
}

VFormObject* GetFirstDesignatedObject(CommandCallBlock& ioBlock, int32_t& outNext)
{
	int32_t index = 0;
	VFormObject* object = GetParamFormObject(ioBlock, index);
	outNext = index + 1;
	return object;
}

int32_t GetParamAfterDesignation(CommandCallBlock& ioBlock)
{
	// Only reads the parameters; no form or object is looked up, so the number is available even
	// without a form.
	int32_t index = 0;
	const LanguageValue* cell = nullptr;
	VString name;
	GetParamObjectOrName(ioBlock, index, cell, name);
	return index + 1;
}

void ForEachDesignatedObject(CommandCallBlock& ioBlock, const std::function<void(VFormObject&)>& inApply)
{
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef&) { inApply(ioObject); });
}

DesignatedObject GetFirstDesignated(CommandCallBlock& ioBlock, int32_t& outNext)
{
	int32_t index = 0;
	DesignatedObject designated;
	VFormObject* first = nullptr;
	// Adopt takes over the reference that FindFormObjectByParams retained, so the returned
	// structure keeps it alive for the caller.
	designated.fReference.Adopt(FindFormObjectByParams(ioBlock, first, index));
	outNext = index + 1;
	// Without a match fObject and fListBox stay null, but fReference may still be set, so test
	// fObject. A non-null fListBox guarantees a reference that can be dereferenced.
	if (!first || !designated.fReference)
		return designated;
	designated.fObject = first;
	designated.fListBox = dynamic_cast<VFormGrid*>(first);
	return designated;
}

void ForEachDesignatedPart(CommandCallBlock& ioBlock, const std::function<void(VFormObject&)>& inObject, const std::function<void(VFormGrid&, const VFormObjectRef&)>& inListBox)
{
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		// Each match goes to exactly one callback. The list box also gets the reference, since it
		// needs it to tell which of its parts was designated.
		if (auto* listBox = dynamic_cast<VFormGrid*>(&ioObject))
			inListBox(*listBox, inRef);
		else
			inObject(ioObject);
	});
}

#pragma once

// The designation of form objects that leads a form object command's parameters: a
// reference (a variable or a field: the objects that show it), or the star marker and a
// name.

#include "forms/objects/VFormObject.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"

#include "platform/base/VString.h"

#include <cstdint>
#include <functional>

class VDBLanguageContext;
class VFormContext;
class VFormGrid;
class VFormObject;
class VFormObjectRef;
class VQzPointer;
class saisierec;
struct LanguageValue;

// Built from parameter 1 when it is a reference, else from parameter 2 read as text;
// retained, null when the reference could not be read (its error is raised). outNext: the
// number of the parameter after the designation.
VFormObjectRef* GetParamFormObjectRef(CommandCallBlock& ioBlock, int32_t& outNext);

// The form the command's designations resolve in: the form whose method runs, else the
// innermost modal run's form, else the form the process prints object by object; null
// without any.
VFormContext* GetCommandFormContext(CommandCallBlock& ioBlock);
// The form the process prints object by object (form_printing_begin); null for none.
VFormContext* GetObjectPrintingFormContext(VDBLanguageContext* inContext);
// The record-input context whose method the command runs in; null outside one (a method of
// the process while a form waits, a method without a form).
saisierec* GetCommandEntryContext(CommandCallBlock& ioBlock);
// A new pointer to the variable or field a designation cell refers to, resolved in the
// language context (a local variable is its own); null for any other cell.
VQzPointer* MakeDesignatedPointer(VDBLanguageContext* inContext, const LanguageValue* inCell);
// The designation read at ioIndex as a reference (retained for the caller; null without a
// current form or when the cell designates nothing), and its first matching object in the
// iteration order in outFirst (null when none matches).
VFormObjectRef* FindFormObjectByParams(CommandCallBlock& ioBlock, VFormObject*& outFirst, int32_t& ioIndex);
// The first object the designation at ioIndex matches, or null.
VFormObject* GetParamFormObject(CommandCallBlock& ioBlock, int32_t& ioIndex);
// Calls inApply on every object of the command's form the designation at ioIndex matches, with
// the object's activated flag and the reference; nothing without a current form.
void ForEachDesignatedFormObject(CommandCallBlock& ioBlock, int32_t& ioIndex, const std::function<void(VFormObject&, bool, const VFormObjectRef&)>& inApply);
// The designated object of the form: the focused object when it matches the reference, else
// the first matching one; null for none.
VFormObject* FindDesignatedObject(CommandCallBlock& ioBlock, VFormContext& inForm, const VFormObjectRef& inReference);
// The selection of the designated object of the form: the focused object when it matches the
// reference, else the first matching one; its own selection (positions from 1), or -1 and
// -2 without a matching object that has a selection.
void GetDesignatedObjectSelection(CommandCallBlock& ioBlock, VFormContext& inForm, const VFormObjectRef& inReference, int32_t& outStart, int32_t& outEnd);

// --- The shapes of the object commands' bodies: the designation leads the parameters.
// The first matching object (null for none) and the number of the parameter after the
// designation.
VFormObject* GetFirstDesignatedObject(CommandCallBlock& ioBlock, int32_t& outNext);
// The number of the parameter after the designation.
int32_t GetParamAfterDesignation(CommandCallBlock& ioBlock);
// inApply on every matching object of the command's form.
void ForEachDesignatedObject(CommandCallBlock& ioBlock, const std::function<void(VFormObject&)>& inApply);
// --- A list box answers for the columns, headers and footers a designation names.
// The first matching object and the reference that found it (both null for none); the list
// box when the object is one.
struct DesignatedObject {
	VFormObject* fObject = nullptr;
	VFormGrid* fListBox = nullptr;
	ulmo::VRefPtr<VFormObjectRef> fReference;
};
DesignatedObject GetFirstDesignated(CommandCallBlock& ioBlock, int32_t& outNext);
// inObject on every matching object but a list box, inListBox with the reference on a list box.
void ForEachDesignatedPart(CommandCallBlock& ioBlock, const std::function<void(VFormObject&)>& inObject, const std::function<void(VFormGrid&, const VFormObjectRef&)>& inListBox);

#pragma once

// What a pointer asks of the language contexts and of the structure: the name a context
// gives its variable (a compiled context codes names), the text of a designation, what it
// designates as JSON, and a stored field pointer checked against the structure. The language
// installs its implementation when it starts; until then VNoPointerContexts knows no context
// and no structure.

#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>

class VDBLanguageContext;
class VQzPointer;
namespace ulmo {
class VJSONValue;
}

class IPointerContexts {
public:
	virtual ~IPointerContexts() = default;
	// VQzPointer::Resolve and VQzPointer::GetText, as they describe them.
	virtual bool Resolve(const VQzPointer& inPointer, VDBLanguageContext* inContext, uint8_t* outKind, ulmo::VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) = 0;
	virtual void GetText(const VQzPointer& inPointer, VDBLanguageContext* inContext, ulmo::VString& outText, bool inWithPrefix) = 0;
	// The JSON value of what the pointer designates, with the context's JSON options; false
	// when it designates nothing reachable.
	virtual bool GetTargetJSON(VDBLanguageContext* inContext, const VQzPointer& inPointer, ulmo::VJSONValue& outValue) = 0;
	// Leaves the invalid-expression error on the context (or on the process's own).
	virtual void RaiseUnreachableTarget(VDBLanguageContext* inContext) = 0;
	// A new pointer to a table (field 0) or a field of the structure; null when the structure
	// has no such table or field.
	virtual VQzPointer* MakeStoredFieldPointer(int16_t inTable, int16_t inField) = 0;
	// Whether two variable pointers of the same indexes designate the same variable.
	virtual bool DesignateSameVariable(VDBLanguageContext* inContext, const VQzPointer& inA, const VQzPointer& inB) = 0;
};

// No language: only a plain (uncoded) variable name resolves, whatever the context; a field
// or table has no name ("[]"); nothing is reachable; no table exists; two variables are the
// same by kind and plain name (the default collator).
class VNoPointerContexts : public IPointerContexts {
public:
	bool Resolve(const VQzPointer& inPointer, VDBLanguageContext* inContext, uint8_t* outKind, ulmo::VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) override;
	void GetText(const VQzPointer& inPointer, VDBLanguageContext* inContext, ulmo::VString& outText, bool inWithPrefix) override;
	bool GetTargetJSON(VDBLanguageContext*, const VQzPointer&, ulmo::VJSONValue&) override { return false; }
	void RaiseUnreachableTarget(VDBLanguageContext*) override {}
	VQzPointer* MakeStoredFieldPointer(int16_t, int16_t) override { return nullptr; }
	bool DesignateSameVariable(VDBLanguageContext* inContext, const VQzPointer& inA, const VQzPointer& inB) override;
};

VServiceSlot<IPointerContexts>& PointerContextsSlot();

inline IPointerContexts& GetPointerContexts()
{
	return PointerContextsSlot().Get();
}

// --- What the implementations share
// A variable's designation answered from its name, resolved or not: the kind, the indexes
// and the owner of the pointer, or kind 1, -1, -1 and 0 with an empty name; inResolved.
bool AnswerPointerResolution(const VQzPointer& inPointer, bool inResolved, uint8_t* outKind, ulmo::VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID);
// A variable pointer's text: "->" (when asked), "$", "<>" or nothing for the kind, the name
// resolved through the installed contexts, "{index}" for each index; "n/a" when the name
// does not resolve.
void GetVariablePointerText(const VQzPointer& inPointer, VDBLanguageContext* inContext, ulmo::VString& outText, bool inWithPrefix);

#pragma once

// Pointers seen through the language contexts and the structure: pointers made to tables,
// fields and a context's variables, their texts and equality, and the variables they
// designate read and written. VLanguagePointerContexts is what the pointers of the values
// floor ask of the language; the language installs it when it starts.

#include "values/PointerContexts.h"
#include "values/VQzPointer.h"

#include "runtime/errors/LanguageErrors.h"

class VDBQzTableProxy;

class VLanguagePointerContexts : public IPointerContexts {
public:
	static VLanguagePointerContexts& Get();

	bool Resolve(const VQzPointer& inPointer, VDBLanguageContext* inContext, uint8_t* outKind, ulmo::VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) override;
	void GetText(const VQzPointer& inPointer, VDBLanguageContext* inContext, ulmo::VString& outText, bool inWithPrefix) override;
	bool GetTargetJSON(VDBLanguageContext* inContext, const VQzPointer& inPointer, ulmo::VJSONValue& outValue) override;
	void RaiseUnreachableTarget(VDBLanguageContext* inContext) override;
	VQzPointer* MakeStoredFieldPointer(int16_t inTable, int16_t inField) override;
	// By storage when either variable exists, else by holding context, kind and name (the
	// process's collator).
	bool DesignateSameVariable(VDBLanguageContext* inContext, const VQzPointer& inA, const VQzPointer& inB) override;
};

// --- Making pointers (each new pointer has one reference; null when nothing is designated)
VQzPointer* MakePointerToTable(VDBQzTableProxy* inProxy);
// The field of a main table, or of a subtable (kept as main table and subtable path).
VQzPointer* MakePointerToField(VDBQzTableProxy* inProxy, int16_t inField);
// With a context, the context's MakeVariablePointer makes it (it chooses the owner id);
// without one, kinds 0 to 2 with owner 0.
VQzPointer* MakePointerFromDescription(uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2, VDBLanguageContext* inContext);
VQzPointer* MakePointerFromDescription(uint8_t inKind, const ulmo::VString& inName, int32_t inIndex1, int32_t inIndex2, VDBLanguageContext* inContext);
// A pointer to the variable a context names: the owner is the id of the context that holds
// a process or interprocess variable, 0 (the running method's locals) for a local one.
VQzPointer* MakeVariablePointerInContext(VDBLanguageContext* inContext, uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2);
// Parses a variable's text ("$v{2}", "<>v", "v"); outError -108 unparsable, 77 not a
// variable, 0 otherwise (no pointer and 0 for an empty text).
VQzPointer* MakePointerFromText(VDBLanguageContext* inContext, const ulmo::VString& inText, int16_t* outError);

// --- Resolution and comparison
// The table proxy and field of a field pointer, walking its subtable path; false (null
// proxy) when a table or a subtable step doesn't exist.
bool ResolveFieldDesignator(const VQzPointer* inPointer, VDBQzTableProxy** outProxy, int16_t* outField);
// "Nil" for no pointer, else the text with the "->" prefix.
void GetPointerText(const VQzPointer* inPointer, VDBLanguageContext* inContext, ulmo::VString& outText);

// --- Reaching what a variable pointer designates
// The storage cell of the pointed variable, or null when it doesn't exist (yet).
LanguageValue* GetPointerVariableCell(VDBLanguageContext* inContext, const VQzPointer* inPointer);
// Options of ReadThroughPointer.
constexpr uint32_t kPointerReadLong64AsLong = 1; // a 64-bit integer is read as a long
// The value designated (the variable, or its element when the pointer has indexes) as a
// value of the caller's own; a language error code (0 on success).
[[nodiscard]] int16_t ReadThroughPointer(VDBLanguageContext* inContext, const VQzPointer* inPointer, LanguageValue& outValue, uint32_t inOptions = 0);
// Writes a copy of the value into the designated variable or element.
[[nodiscard]] int16_t WriteThroughPointer(VDBLanguageContext* inContext, const VQzPointer* inPointer, const LanguageValue& inValue);

#pragma once

// The language's pointer value: designates a variable (scope kind, name, up to two element
// indexes and the id of the context or stack entry that owns it) or a field (table number,
// field number and a path of subtable fields). A pointer never changes once made; every
// operation that yields another designation makes a new pointer. A pointer is also the
// implementation of a JSON object, so objects and collections can hold it.

#include "platform/base/VJSONObject.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>

class VDBLanguageContext;
struct LanguageValue;

// Scope kinds of a variable pointer.
constexpr uint8_t kPointerLocal = 0;
constexpr uint8_t kPointerProcess = 1;
constexpr uint8_t kPointerInterprocess = 2;

// Subtable steps a field pointer keeps.
constexpr int16_t kMaxPointerPathSteps = 5;

// The 42-byte pointer descriptor: byte 0 the form (1 variable, 0 field). Variable: byte 1 the
// kind, bytes 2-33 the Pascal name (at most 31 bytes), element index (32 bits) at 34, owner
// id at 38. Field: field (16 bits) at 2, table at 4, path count at 6, five steps from 8.
constexpr int32_t kPointerRecordSize = 42;
constexpr int32_t kMaxDescriptorNameLength = 31;

// The longest name a pointer cell (kind 42, name from byte 16 of a 260-byte cell) can hold.
constexpr int32_t kMaxPointerCellNameLength = 243;
// Old-style cells a pointer is converted from and to.
constexpr uint8_t kFieldReferenceCellKind = 3;
constexpr uint8_t kVariableReferenceCellKind = 9;
constexpr uint8_t kVariablePointerCellKind = 42;

// Binary JSON signature of a pointer (any other payload fails with VE_BAD_OBJECT_PAYLOAD).
constexpr ulmo::OsType kPointerJSONSignature = ulmo::MakeOsType("Qptr");

class VQzPointer : public ulmo::IJSONObject {
public:
	// A variable pointer with no owner (0: the calling context) from a name as text, kept in
	// UTF-8 and cut to 255 bytes between characters; null for an empty name.
	static VQzPointer* MakeVariable(uint8_t inKind, const ulmo::VString& inName, int32_t inIndex1 = -1, int32_t inIndex2 = -1);
	// A field pointer without subtable path (field 0: the table; table 0: no table).
	static VQzPointer* MakeField(int16_t inTable, int16_t inField);

	// --- The designation
	bool IsVariable() const { return fIsVariable; }
	bool IsField() const { return !fIsVariable; }
	uint8_t GetKind() const { return fKind; }
	uint8_t GetScope() const { return fKind; }
	int32_t GetIndex1() const { return fIndex1; }
	int32_t GetIndex2() const { return fIndex2; }
	uint32_t GetOwnerID() const { return fOwnerID; }
	// The stored name: a UTF-8 Pascal string, plain or coded by a compiled context.
	const uint8_t* GetPascalName() const { return fName; }
	// The stored name as text (a coded name gives its raw bytes).
	ulmo::VString GetName() const;
	bool IsNameCoded() const { return IsCodedName(fName); }
	int16_t GetTable() const { return fTable; }
	int16_t GetField() const { return fField; }
	int16_t GetPathCount() const { return fPathCount; }
	// Step 0 to count - 1; 0 outside.
	int16_t GetPathStep(int16_t inIndex) const { return inIndex >= 0 && inIndex < fPathCount ? fPath[inIndex] : 0; }

	// A name is coded when it has at least 5 bytes and its first byte is 7 or less.
	static bool IsCodedName(const uint8_t* inPascalName) { return inPascalName && inPascalName[0] >= 5 && inPascalName[1] <= 7; }

	// --- New designations (one reference, or null)
	// The first free index set: whole variable -> element, element -> element of a row.
	VQzPointer* MakeElementPointer(int32_t inIndex) const;
	// Both indexes dropped; the pointer itself (retained) when it has none.
	VQzPointer* MakeWholeVariablePointer();

	// --- Conversions
	// Field form: kind 3; variable form: kind 42. False (cell left undefined) when the name
	// does not fit the cell.
	bool ToValueCell(LanguageValue& outCell) const;
	// Kind 3 for a field pointer; false for a variable pointer.
	bool ToFieldReference(LanguageValue& outCell) const;
	// A variable name of 32 bytes or more gives an empty descriptor.
	void ToDescriptor(void* outDescriptor) const;
	// The stored name cut to inBufferSize - 1 bytes; false for a field pointer.
	bool GetVariableReference(uint8_t* outKind, uint8_t* outName, size_t inBufferSize, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) const;
	// The variable's name as the context knows it (a coded name decoded by the context);
	// false for a field pointer or a name that can't be resolved (then the name is empty,
	// the kind 1, both indexes -1, the owner 0). Both answer through the installed
	// IPointerContexts (values/PointerContexts.h).
	bool Resolve(VDBLanguageContext* inContext, uint8_t* outKind, ulmo::VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) const;
	// "->" (when asked) then "$v{3}", "<>v", "[Table]Field", "[Table]Sub'Field", "[]"; "n/a"
	// for a variable that can't be resolved.
	void GetText(VDBLanguageContext* inContext, ulmo::VString& outText, bool inWithPrefix) const;

	// --- JSON object behaviour
	ulmo::JSONImplStatus IJSON_GetProperty(const ulmo::VJSONObject&, const ulmo::VString&, ulmo::VJSONValue&) const override { return ulmo::JSON_IMPL_DEFAULT; }
	ulmo::JSONImplStatus IJSON_SetProperty(ulmo::VJSONObject&, const ulmo::VString&, const ulmo::VJSONValue&, ulmo::VError&) override { return ulmo::JSON_IMPL_DEFAULT; }
	ulmo::JSONImplStatus IJSON_RemoveProperty(ulmo::VJSONObject&, const ulmo::VString&) override { return ulmo::JSON_IMPL_DEFAULT; }
	bool IJSON_Clear(ulmo::VJSONObject&) override { return true; }
	bool IJSON_IsEmpty(const ulmo::VJSONObject&) const override { return false; }
	ulmo::JSONImplStatus IJSON_Stringify(const ulmo::VJSONObject& inObject, ulmo::VJSONWriter& inWriter, ulmo::VString& outText, ulmo::VError& outError) const override;
	ulmo::JSONImplStatus IJSON_Clone(const ulmo::VJSONObject& inObject, ulmo::VJSONCloner& inCloner, ulmo::VJSONValue& outValue, ulmo::VError& outError) const override;
	ulmo::OsType IJSON_GetBinarySignature() const override { return kPointerJSONSignature; }
	// Pointers that have no binary form (variables, subtable fields) are stored as null.
	void IJSON_GetValueToWriteToBuffer(const ulmo::VJSONObject& inObject, ulmo::VJSONValue& ioValue) const override;
	ulmo::JSONImplStatus IJSON_WriteToBuffer(const ulmo::VJSONObject& inObject, ulmo::VJSONBinaryWriter& ioBuffer, ulmo::VError& outError) const override;
	ulmo::VString IJSON_GetClassName(const ulmo::VJSONObject&) const override { return ulmo::VString("Pointer"); }

	// Whether the binary JSON form keeps the whole designation (a field or table, no path).
	bool HasBinaryForm() const { return !fIsVariable && fPathCount == 0; }

protected:
	~VQzPointer() override = default;

private:
	friend VQzPointer* MakeBoundVariablePointer(uint8_t, const uint8_t*, int32_t, int32_t, uint32_t);
	friend VQzPointer* MakeFieldPointerWithPath(int16_t, int16_t, int16_t, const int16_t*);
	VQzPointer() = default;
	VQzPointer* Copy() const;

	bool fIsVariable = false;
	uint8_t fKind = 0;
	int32_t fIndex1 = -1;
	int32_t fIndex2 = -1;
	uint32_t fOwnerID = 0;
	uint8_t fName[256] = {};
	int16_t fTable = 0;
	int16_t fField = 0;
	int16_t fPathCount = 0;
	int16_t fPath[kMaxPointerPathSteps] = {};
};

// --- Making pointers (each new pointer has one reference; null when nothing is designated)
// Null for a path count outside 0 to 5.
VQzPointer* MakeFieldPointerWithPath(int16_t inTable, int16_t inField, int16_t inPathCount, const int16_t* inPath);
VQzPointer* MakePointerFromFieldCell(const LanguageValue* inCell);
// From kind 3 (field), 42 (variable pointer) or 9 (variable reference) cells.
VQzPointer* MakePointerFromValueCell(const LanguageValue* inCell);
// From a 42-byte descriptor.
VQzPointer* MakePointerToVariable(const void* inDescriptor);
// The variable form exactly as given; null for an empty name.
VQzPointer* MakeBoundVariablePointer(uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2, uint32_t inOwnerID);
// A name as a pointer keeps it: a UTF-8 Pascal string cut to 255 bytes between characters.
void PointerNameFromText(const ulmo::VString& inText, uint8_t outPascalName[256]);

// --- Conversions
// Fills a descriptor from a kind 3, 9 or 42 cell; clears it for any other cell or none.
void ValueCellToPointerDescriptor(const LanguageValue* inCell, void* outDescriptor);
// The descriptor of a pointer; all zeros for none.
void MakePointerRecord(const VQzPointer* inPointer, void* outDescriptor);
// Same designation: fields by numbers and path; variables by indexes, then as the installed
// pointer contexts compare them (IPointerContexts::DesignateSameVariable).
bool ArePointersEqual(VDBLanguageContext* inContext, const VQzPointer* inA, const VQzPointer* inB);

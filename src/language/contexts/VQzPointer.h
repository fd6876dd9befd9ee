#pragma once

// The language's pointer value: designates a variable (scope kind, name and two element
// indexes) or a field (table and field numbers). Interim form: the language contexts
// replace it with pointers resolved in a context; the designation and its equality rules
// are what values and arrays rely on.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

// The older 42-byte pointer record: byte 0 is 0 for a field pointer and non-zero for a
// variable pointer; variable: byte 1 the scope kind, bytes 2-33 the Pascal name (at most
// 31 bytes), 34 and 38 the two element indexes (32 bits); field: field number (16 bits)
// at 2, table number (16 bits) at 4.
constexpr int32_t kPointerRecordSize = 42;

class VQzPointer : public ulmo::IRefCountable {
public:
	static VQzPointer* MakeVariable(uint8_t inScope, const ulmo::VString& inName, int32_t inIndex1 = -1, int32_t inIndex2 = -1);
	static VQzPointer* MakeField(int16_t inTable, int16_t inField);

	bool IsField() const { return fIsField; }
	uint8_t GetScope() const { return fScope; }
	const ulmo::VString& GetName() const { return fName; }
	int32_t GetIndex1() const { return fIndex1; }
	int32_t GetIndex2() const { return fIndex2; }
	int16_t GetTable() const { return fTable; }
	int16_t GetField() const { return fField; }

private:
	bool fIsField = false;
	uint8_t fScope = 0;
	ulmo::VString fName;
	int32_t fIndex1 = -1;
	int32_t fIndex2 = -1;
	int16_t fTable = 0;
	int16_t fField = 0;
};

class VDBLanguageContext;

// A new pointer (one reference) from an older record; null for an empty record.
VQzPointer* MakePointerToVariable(const void* inRecord);
// Fills an older record from a pointer (zeros for none).
void MakePointerRecord(const VQzPointer* inPointer, void* outRecord);
// Same designation: same field, or same variable (names compared by the collator) and indexes.
bool ArePointersEqual(const VDBLanguageContext* inContext, const VQzPointer* inA, const VQzPointer* inB);

/*
 * Builds pointer values, moves them to and from the flat 42-byte record, and compares what they
 * designate. MakePointerToVariable decodes a record through MakeVariable or MakeField and
 * MakePointerRecord does the reverse, so both must keep the same byte offsets. An all-zero record
 * stands for no pointer in either direction.
 */
#include "language/contexts/VQzPointer.h"

#include "platform/base/VIntlMgr.h"
#include "runtime/text/MacText.h"

#include <cstring>

using namespace ulmo;

VQzPointer* VQzPointer::MakeVariable(uint8_t inScope, const VString& inName, int32_t inIndex1, int32_t inIndex2)
{
	// No pointer is made without a name, so a variable record whose name decodes to nothing also
	// yields null.
	if (inName.IsEmpty())
		return nullptr;
	auto* p = new VQzPointer;
	p->fScope = inScope;
	p->fName = inName;
	p->fIndex1 = inIndex1;
	p->fIndex2 = inIndex2;
	return p;
}

VQzPointer* VQzPointer::MakeField(int16_t inTable, int16_t inField)
{
	auto* p = new VQzPointer;
	p->fIsField = true;
	p->fTable = inTable;
	p->fField = inField;
	return p;
}

VQzPointer* MakePointerToVariable(const void* inRecord)
{
	const auto* r = static_cast<const uBYTE*>(inRecord);
	if (r[0] == 0) {
		int16_t field, table;
		std::memcpy(&field, r + 2, 2);
		std::memcpy(&table, r + 4, 2);
		// A zeroed record lands here too, because its byte 0 is 0; table 0 and field 0 then give
		// null.
		return (table > 0 && field > 0) ? VQzPointer::MakeField(table, field) : nullptr;
	}
	// The length byte is held to 31, the room in bytes 3-33, so a larger one cannot draw the
	// indexes into the name.
	int32_t length = std::min<int32_t>(r[2], 31);
	VString name;
	CopyMacTextToString(r + 3, length, name);
	int32_t index1, index2;
	std::memcpy(&index1, r + 34, 4);
	std::memcpy(&index2, r + 38, 4);
	return VQzPointer::MakeVariable(r[1], name, index1, index2);
}

void MakePointerRecord(const VQzPointer* inPointer, void* outRecord)
{
	auto* r = static_cast<uBYTE*>(outRecord);
	std::memset(r, 0, kPointerRecordSize);
	if (!inPointer)
		return;
	if (inPointer->IsField()) {
		int16_t field = inPointer->GetField(), table = inPointer->GetTable();
		std::memcpy(r + 2, &field, 2);
		std::memcpy(r + 4, &table, 2);
		return;
	}
	r[0] = 1;
	r[1] = inPointer->GetScope();
	CopyStringToPascal(inPointer->GetName(), r + 2, 32);
	int32_t index1 = inPointer->GetIndex1(), index2 = inPointer->GetIndex2();
	std::memcpy(r + 34, &index1, 4);
	std::memcpy(r + 38, &index2, 4);
}

bool ArePointersEqual(const VDBLanguageContext* inContext, const VQzPointer* inA, const VQzPointer* inB)
{
	if (!inA || !inB)
		return inA == inB;
	if (inA == inB)
		return true;
	if (inA->IsField() != inB->IsField())
		return false;
	if (inA->IsField())
		return inA->GetTable() == inB->GetTable() && inA->GetField() == inB->GetField();
	return inA->GetScope() == inB->GetScope() && inA->GetIndex1() == inB->GetIndex1() && inA->GetIndex2() == inB->GetIndex2()
		&& VIntlMgr::GetDefaultMgr()->GetCollator()->EqualString(inA->GetName().View(), inB->GetName().View(), false);
}

#pragma once

// The result and parameters of one method call, packed as consecutive value cells in one
// memory handle: cell 0 the result, cells 1 to count - 1 the parameters. The list owns what
// its cells hold. A caller may lend its own block by setting fCells and fCount directly,
// setting them back to null and 0 before the list is destroyed.

#include "values/LanguageValue.h"

#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"

namespace ulmo {
class VStream;
class VValueSingle;
class VCollator;
}
class VDBLanguageContext;
class VQzVariables;

class VLanguageParameterList {
public:
	// count <= 0 gives an empty list; cell 0 takes the result kind, the others kind 5. When
	// memory runs out the list is empty and LastMemError tells why.
	VLanguageParameterList(int32_t inCount, uBYTE inResultKind);
	virtual ~VLanguageParameterList();
	VLanguageParameterList(const VLanguageParameterList&) = delete;
	VLanguageParameterList& operator=(const VLanguageParameterList&) = delete;

	int32_t GetCount() const { return fCount; }
	MemHandle GetCells() const { return fCells; }
	// Cell i (valid until the handle moves); null out of range.
	LanguageValue* GetCell(int32_t inIndex) const;

	void Clear();
	// Empties every cell and makes the list inCount cells as the constructor does, in the
	// block it has when that can take them; false, the list empty, when memory ran out.
	bool Reset(int32_t inCount, uBYTE inResultKind);
	// Releases what every cell holds and leaves them empty (kind 5); the count stays. Inline:
	// a cell holding its whole value (a number, date, time, boolean) has nothing to release.
	void ClearValues()
	{
		if (!fCells)
			return;
		auto* cells = reinterpret_cast<LanguageValue*>(*fCells);
		for (int32_t i = 0; i < fCount; ++i) {
			if (!IsValueInCellKind(cells[i].fKind)) [[unlikely]]
				ClearLanguageValue(cells[i]);
			cells[i].fKind = lkUndefined;
			cells[i].fMode = 0;
		}
	}
	// Reset for a list whose cells hold nothing (a new list, or one cleared by ClearValues and
	// not written since): the cells are not cleared again.
	bool ResetEmpty(int32_t inCount, uBYTE inResultKind);
	// Makes the list, empty before, inCount cells whose block lies in inRoom
	// (MemHandleRoomSize of the cells' bytes, aligned for any object), which must outlive the
	// list; a block grown past it moves to memory of its own. False, the list empty, when
	// the count cannot be placed.
	bool PlaceInRoom(void* inRoom, int32_t inCount, uBYTE inResultKind);
	void Swap(VLanguageParameterList& ioOther);
	// The target gets independent copies of every cell; false when memory ran out.
	bool CopyTo(VLanguageParameterList& ioTarget) const;

	// --- Reading cells (out of range: the defaults false, 0, 0.0, empty, undefined)
	bool GetBoolean(int32_t inIndex) const;
	int32_t GetLong(int32_t inIndex) const;
	double GetReal(int32_t inIndex) const;
	void GetString(int32_t inIndex, ulmo::VString& outString) const;
	void GetJSON(int32_t inIndex, ulmo::VJSONValue& outValue, uint32_t inOptions) const;

	// --- Writing cells: an empty cell takes the value's kind, a typed cell gets it converted
	// when the pair is defined. Out of range: nothing happens.
	void SetBoolean(int32_t inIndex, bool inValue);
	void SetLong(int32_t inIndex, int32_t inValue);
	void SetReal(int32_t inIndex, double inValue);
	void SetString(int32_t inIndex, const ulmo::VString& inValue);
	[[nodiscard]] ulmo::VError SetVValue(int32_t inIndex, const ulmo::VValueSingle& inValue);
	void SetJSON(int32_t inIndex, const ulmo::VJSONValue& inValue, uint32_t inOptions);
	// The list takes over what the given cell owned.
	void SetValue(int32_t inIndex, const LanguageValue& inValue);

	// --- Stream forms (32-bit integers in the stream's byte order, cells in the binary form
	// of values). A cell without binary form raises and answers the toolkit error 100, and
	// nothing reaches the stream; a block that cannot be read raises the same and leaves the
	// list empty.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream);
	[[nodiscard]] ulmo::VError WriteResultToStream(ulmo::VStream& ioStream) const;
	[[nodiscard]] ulmo::VError ReadResultFromStream(ulmo::VStream& ioStream);

	// --- Pointer parameters, for running a method in another process or on the server.
	// Each parameter pointing to a variable travels as a pointer named "p" and the number of
	// the first parameter pointing to that variable, followed once by the variable's value.
	[[nodiscard]] ulmo::VError WriteWithPointersToStream(ulmo::VStream& ioStream, VDBLanguageContext* inContext) const;
	// The receiving side: pointers are made to variables of the call's own frame, holding
	// the values sent, in the call's own variable store. Only the names the writer makes are
	// accepted; any other variable pointer is refused, so a peer can neither create nor
	// write a variable outside the call.
	[[nodiscard]] ulmo::VError ReadWithPointersFromStream(ulmo::VStream& ioStream, const ulmo::VCollator* inCollator, VQzVariables* inVariables, void* inFrame);
	// The values sent back after the call, assigned to the variables that the pointer
	// parameters designate.
	[[nodiscard]] ulmo::VError ReadVariablesFromStream(ulmo::VStream& ioStream, VDBLanguageContext* inContext);
	// The same convention within the process: each variable a parameter points to is copied
	// once into a variable "p" + N of the given store, and the parameters then point to the
	// copies. False when a variable could not be read or copied (the parameters already
	// localized stay so).
	bool LocalizePointerParameters(VQzVariables* inVariables, const ulmo::VCollator* inCollator, VDBLanguageContext* inContext);
	// Pointers to process variables (scope 0) are made again by name, without element
	// indexes, in the given stack frame.
	void RebindPointerParameters(void* inFrame);

	MemHandle fCells = nullptr;
	int32_t fCount = 0;

private:
	void DisposeValueCells();
	// The list, whose cells are empty and block valid, made inCount cells; the cells kept
	// are zero-filled again only with inZeroFill.
	bool ResizeEmpty(int32_t inCount, uBYTE inResultKind, bool inZeroFill);
	void ConvertInto(int32_t inIndex, LanguageValue& ioTemporary);
};

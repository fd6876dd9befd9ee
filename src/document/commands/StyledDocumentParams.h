#pragma once

// What the styled-document commands share: the document object parameter and result, the
// language's range positions, and the insertion modes that say what replaces what and where
// the range object ends up.

#include "document/VQuillonDocumentObject.h"
#include "language/registry/CommandCallBlock.h"

#include "platform/base/VRefCountable.h"

// Parameter N's document object, retained; null, with ('qln1', 107) raised, for anything
// else.
ulmo::VRefPtr<VQuillonDocumentObject> GetDocumentObjectParam(CommandCallBlock& ioBlock, int32_t inNumber);
// The new object (adopted) as the command's object result; null gives a null result.
void SetResultDocumentObject(CommandCallBlock& ioBlock, VQuillonDocumentObject* inAdopted);

// Language positions (from 1; 0 the end of the text) made uniform positions of the document:
// raised to 0 when negative, the end to the start when below it.
void ResolveDocumentRangeParams(const VQuillonDocumentObject& inDocument, ulmo::sLONG& ioStart, ulmo::sLONG& ioEnd);

// An insertion mode: 0 and 4 replace the range, 1 and 8 insert at its start, 2 and 16 at its
// end; then the range covers (0) or follows (4) what was put in, grows over it (1, 2), moves
// past it (8) or stays (16).
struct InsertionMode {
	int32_t fMode = 0;
	// The flags beyond the placement (the document insertion's 64 and 128).
	int32_t fFlags = 0;

	// The stretch the insertion replaces in the range (inStart, inEnd).
	void GetStretch(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	// The range after inInserted uniform positions went in.
	void MoveRange(VQuillonDocumentObject& ioRange, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inInserted) const;
};

// The mode at parameter N and the option after it (0, or 1 for the mode's second form);
// inFlags the extra bits the command takes. False, with language error 59, for a bad one.
bool ReadInsertionMode(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inFlags, InsertionMode& outMode);

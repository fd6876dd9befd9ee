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

// The document's layout for the time of one command: the object retained and its layout
// acquired (outLayout null when it has none, which the command reports as ('qln1', 107)),
// released when the record ends.
struct stQuillonGetDocumentInterface {
	stQuillonGetDocumentInterface(VQuillonDocumentObject* inDocument, VQuillonDocumentLayout*& outLayout, bool inReadOnly);
	~stQuillonGetDocumentInterface();
	stQuillonGetDocumentInterface(const stQuillonGetDocumentInterface&) = delete;
	stQuillonGetDocumentInterface& operator=(const stQuillonGetDocumentInterface&) = delete;

	ulmo::VRefPtr<VQuillonDocumentObject> fDocument;
};

// Language positions (from 1; 0 the end of the text) made uniform positions of the document:
// raised to 0 when negative, the end to the start when below it.
void ResolveDocumentRangeParams(VQuillonDocumentObject& inDocument, ulmo::sLONG& ioStart, ulmo::sLONG& ioEnd);

// --- Styled-document areas of the command's form (the running entry's, else the form whose
// method runs).
class VFormObject_Quillon;
class VFormObjectRef;
// The area's document object (of the object its variable holds), retained; null for none.
ulmo::VRefPtr<VQuillonDocumentObject> GetAreaDocumentObject(VFormObject_Quillon& inArea);
// The area a reference names: by name, the focused object when it matches, else the first of
// that name; by variable, among the shown areas it matches, the first whose document is
// attached to its own view, else the first. The area found is asked to attach its view;
// outAttached tells whether the document is attached to it. Null for none.
VFormObject_Quillon* FindQuillonAreaByRef(CommandCallBlock& ioBlock, const VFormObjectRef& inReference, bool& outAttached);
// The area showing the document of parameter N's object (its range's or element's document),
// the focused object first, then as FindQuillonAreaByRef by variable; outDocument the object
// read (retained, null when it is no document object: ('qln1', 107) raised). Null for none.
VFormObject_Quillon* FindQuillonAreaByObjectParam(CommandCallBlock& ioBlock, int32_t inNumber, bool& outAttached, ulmo::VRefPtr<VQuillonDocumentObject>& outDocument);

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

#pragma once

// A running form object: made by the form context for one object description, it keeps its
// page, its data source and what its description says (name, kind, rectangle, events, method,
// shortcut). The object kinds of the form-object area (controls, subforms, list boxes) are not
// built yet: every description gets this one kind, which reads its value through its data
// source and runs its object method, and draws nothing.

#include "forms/records/ObjectDescriptionRecord.h"
#include "resources/MacGeometry.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

class VDataSource;
class VFormContext;

class VFormObject {
public:
	// Takes a reference to the data source (may be null).
	VFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	virtual ~VFormObject();
	VFormObject(const VFormObject&) = delete;
	VFormObject& operator=(const VFormObject&) = delete;

	VFormContext* GetContext() const { return fContext; }
	MemHandle GetDescription() const { return fDescription; }
	int32_t GetPage() const { return fPage; }
	VDataSource* GetDataSource() const { return fSource.Get(); }
	const ulmo::VString& GetName() const;
	uint8_t GetKind() const;
	// The description's rectangle (its own record for the kinds that keep one; empty otherwise).
	MacRect GetRect() const;
	// Whether the name matches the pattern ("@" any run of characters).
	bool MatchesName(const ulmo::VString& inPattern) const;
	// Shown and not marked "not drawn and not hit".
	bool IsShown() const;
	bool ContainsPoint(int16_t inX, int16_t inY) const;
	// Active objects that take the keyboard focus.
	bool IsEnterable() const;
	// The object's own events and method; 0 and nothing without a method.
	bool HasEvent(int32_t inEvent) const;
	ulmo::sLONG GetMethodID() const;
	// Runs the object method for the event in the context's language context when the object
	// has that event; the method's result (0 when nothing ran).
	int32_t ExecuteObjectMethod(int32_t inEvent);
	// The table's record state at load and after each record change.
	void SetRecordState(int32_t inState) { fRecordState = inState; }
	int32_t GetRecordState() const { return fRecordState; }
	// The shortcut the description gives: its key text (lower-case letter), key code and
	// modifiers.
	bool MatchesShortcut(const ulmo::VString& inKey, uint16_t inModifiers) const;

private:
	VFormContext* fContext;
	MemHandle fDescription; // owned by the form record
	int32_t fPage;
	ulmo::VRefPtr<VDataSource> fSource;
	int32_t fRecordState = 0;
};

#pragma once

// An error object: a 64-bit code (component signature in the high half, signed number in
// the low half), where it was raised, by which task, and the texts that describe it.
// Failing operations push these on the task's error context (VErrorContext.h).

#include "platform/base/ILocalizer.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <memory>

namespace ulmo {

class VValueBag;

class VErrorBase : public IRefCountable {
public:
	explicit VErrorBase(VError inError);

	VError GetError() const { return fError; }
	OsType GetComponentSignature() const { return ERRCODE_FROM_VERROR(fError); }
	sLONG GetErrorNumber() const { return NATIVE_ERRCODE_FROM_VERROR(fError); }

	// Writes the dump to the standard error stream.
	virtual void DebugDump() const;
	// The code as text: "Error 600 (ulmo)".
	virtual void GetErrorString(VString& outText) const;
	// The message that the component's localizer gives for the code; a generic text without one.
	virtual void GetErrorDescription(VString& outText) const;
	// What was being done; empty unless the raiser said.
	virtual void GetActionDescription(VString& outText) const;
	// Where in the code the error was raised, when known.
	virtual void GetLocation(VString& outText) const;
	// The task that raised it.
	virtual void GetTaskName(VString& outText) const;
	// Every text above, one per line.
	virtual void DumpToString(VString& outText) const;

	void SetActionDescription(const VString& inText) { fActionDescription = inText; }

	// Named parameters of the error (made on first use); the description's placeholders and
	// "action_description" (read when no action description was set) come from here.
	VValueBag& GetBag();
	const VValueBag* GetBagIfAny() const { return fBag.Get(); }
	// Replaces the parameters with a clone of the bag (none for null).
	void SetBagClone(const VValueBag* inBag);
	void SetLocation(const VString& inText) { fLocation = inText; }

	// The four signature characters as text.
	static VString GetComponentText(OsType inComponent);

	// One localizer per component. The registry does not own it: the caller unregisters it
	// before destroying it. Registering again replaces the previous one.
	static void RegisterLocalizer(OsType inComponent, ILocalizer* inLocalizer);
	// Removes the component's localizer; with a localizer given, only when it is that one.
	static void UnregisterLocalizer(OsType inComponent, ILocalizer* inLocalizer = nullptr);
	static ILocalizer* GetLocalizer(OsType inComponent);

protected:
	~VErrorBase() override;

private:
	VError fError;
	VString fActionDescription;
	VRefPtr<VValueBag> fBag;
	VString fLocation;
	VString fTaskName;
};

}	// namespace ulmo

#pragma once

// An error object: a 64-bit code (component signature in the high half, signed number in
// the low half), a bag of named parameters, where it was raised, by which task, and the texts
// that describe it. Failing operations push these on the task's error context
// (VErrorContext.h). Message texts name parameters as "{path}" placeholders.

#include "platform/base/ILocalizer.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

namespace ulmo {

class VErrorBase : public IRefCountable {
public:
	explicit VErrorBase(VError inError);
	// The parameters are copied.
	VErrorBase(VError inError, const VValueBag* inParameters);

	// Parameters whose names the texts use: "path", "name", "p1".., "action_description",
	// "error_description".
	static inline const StPackedDictionaryKey kActionDescription{ "action_description" };
	static inline const StPackedDictionaryKey kErrorDescription{ "error_description" };

	VError GetError() const { return fError; }
	OsType GetComponentSignature() const { return ERRCODE_FROM_VERROR(fError); }
	sLONG GetErrorNumber() const { return NATIVE_ERRCODE_FROM_VERROR(fError); }

	// Writes the dump to the standard error stream.
	virtual void DebugDump() const;
	// The code as text: "Error 600 (ulmo)".
	virtual void GetErrorString(VString& outText) const;
	// The "error_description" parameter when the raiser gave one; else the message that the
	// component's localizer gives for the code, or a generic text without one. Parameters fill
	// the message's placeholders.
	virtual void GetErrorDescription(VString& outText) const;
	// What was being done: the "action_description" parameter, placeholders filled.
	virtual void GetActionDescription(VString& outText) const;
	// Where in the code the error was raised, when known.
	virtual void GetLocation(VString& outText) const;
	// The task that raised it.
	virtual void GetTaskName(VString& outText) const;
	// Every text above, one per line.
	virtual void DumpToString(VString& outText) const;

	VValueBag* GetBag() { return fBag.Get(); }
	const VValueBag* GetBag() const { return fBag.Get(); }
	void SetActionDescription(const VString& inText) { fBag->SetString(kActionDescription, inText); }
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
	~VErrorBase() override = default;

private:
	VError fError;
	VRefPtr<VValueBag> fBag;
	VString fLocation;
	VString fTaskName;
};

} // namespace ulmo

#pragma once

// The evaluation frame: what every command and every piece of running code reads about
// where it runs (language context, host data, parameters, default table). Frames live on
// the stack of the code that runs; the process's current frame is swapped in around each run.

#include "runtime/ServiceSlot.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

struct LanguageValue;
class VDBBaseContext;
class VQzDatabase;
class VDBLanguageContext;
class VDBQzTableProxy;
struct MethodExecState;
class saisierec;

namespace ulmo {
class VString;
class VWindow;
struct VMouseEvent;
}

// Where a frame's record-entry context is: the forms layer installs its finder at start-up;
// without forms no frame has one.
class IFrameEntryContexts {
public:
	// The record-entry context whose form the language context's code runs for; null outside one.
	virtual saisierec* GetEntryContext(VDBLanguageContext* inContext) = 0;
	// Ends the subrecord form's input the context runs, its subrecord back in its state at
	// the opening; false when there is none.
	virtual bool CancelSubrecordInput(VDBLanguageContext* inContext) = 0;
	// The mouse event the context's form entry handles (its last press, with the click count
	// and the global point); false outside an entry or before its first press.
	virtual bool GetEntryMouseEvent(VDBLanguageContext* inContext, ulmo::VMouseEvent& outEvent) = 0;
	// The form event the entry raises now; 0 outside one.
	virtual int32_t GetEntryFormEvent(VDBLanguageContext* inContext) = 0;
	// The font panel, or the colour panel (the text's colour, else the background's), for the
	// entry's current object (its selection, or with inWholeObject all of it); false when no
	// object of the entry takes them.
	virtual bool ShowEntryFontPanel(VDBLanguageContext* inContext, bool inWholeObject) = 0;
	virtual bool ShowEntryColorPanel(VDBLanguageContext* inContext, bool inTextColor, bool inWholeObject) = 0;
	// An edit action ("copy", "paste", "cut", "clear", "selectAll", "undo", "redo") run by the
	// focused object of the form the window shows; false when there is none, the name is none
	// of those, or the object refuses it.
	virtual bool RunFocusedEditAction(ulmo::VWindow* inWindow, const ulmo::VString& inAction) = 0;

protected:
	~IFrameEntryContexts() = default;
};

class VNoFrameEntryContexts : public IFrameEntryContexts {
public:
	saisierec* GetEntryContext(VDBLanguageContext*) override { return nullptr; }
	bool CancelSubrecordInput(VDBLanguageContext*) override { return false; }
	bool GetEntryMouseEvent(VDBLanguageContext*, ulmo::VMouseEvent&) override { return false; }
	int32_t GetEntryFormEvent(VDBLanguageContext*) override { return 0; }
	bool ShowEntryFontPanel(VDBLanguageContext*, bool) override { return false; }
	bool ShowEntryColorPanel(VDBLanguageContext*, bool, bool) override { return false; }
	bool RunFocusedEditAction(ulmo::VWindow*, const ulmo::VString&) override { return false; }
};

VServiceSlot<IFrameEntryContexts>& FrameEntryContextsSlot();

class calcblock {
public:
	calcblock(VDBLanguageContext* inContext, void* inHostData, int32_t inParameterCount = -1, LanguageValue** inParameters = nullptr)
		: fContext(inContext)
		, fHostData(inHostData)
		, fParameterCount(inParameterCount)
		, fParameters(inParameters)
	{
	}
	calcblock(const calcblock&) = delete;
	calcblock& operator=(const calcblock&) = delete;

	VDBLanguageContext* GetLanguageContext() const { return fContext; }
	// The process's database context, null without a language context.
	VDBBaseContext* GetDatabaseContext() const;
	// The database whose code the frame runs.
	VQzDatabase* GetDatabase() const;
	void* GetHostData() const { return fHostData; }
	// The record-entry context of the frame's current form; null outside a record-entry form.
	saisierec* GetEntryContext() const;

	// -1 when the code was given no parameter list.
	int32_t GetParameterCount() const { return fParameterCount; }
	LanguageValue** GetParameters() const { return fParameters; }
	void SetParameters(int32_t inCount, LanguageValue** inParameters)
	{
		fParameterCount = inCount;
		fParameters = inParameters;
	}

	VDBQzTableProxy* GetDefaultTable() const { return fDefaultTable; }
	int16_t GetDefaultTableNumber() const { return fDefaultTableNumber; }
	void SetDefaultTable(VDBQzTableProxy* inTable, int16_t inNumber)
	{
		fDefaultTable = inTable;
		fDefaultTableNumber = inNumber;
	}

	// Passed by the caller to the code, untouched here.
	int32_t GetCallerValue() const { return fCallerValue; }
	void SetCallerValue(int32_t inValue) { fCallerValue = inValue; }

	// The token buffer being evaluated: set by a cursor while it runs; errors point at it.
	MemHandle GetCurrentTokens() const { return fCurrentTokens; }
	MemHandle SwapCurrentTokens(MemHandle inTokens)
	{
		MemHandle previous = fCurrentTokens;
		fCurrentTokens = inTokens;
		return previous;
	}
	// Asks the statement loop to stop at the end of the current statement.
	bool IsStopRequested() const { return fStopRequested; }
	void SetStopRequested(bool inStop) { fStopRequested = inStop; }

private:
	VDBLanguageContext* fContext;
	void* fHostData;
	int32_t fParameterCount;
	LanguageValue** fParameters;
	VDBQzTableProxy* fDefaultTable = nullptr;
	int16_t fDefaultTableNumber = 0;
	int32_t fCallerValue = 0;
	MemHandle fCurrentTokens = nullptr;
	bool fStopRequested = false;
};

// The frame the current process runs: the current frame registered on the effective
// context of the current process's language context; null outside a language process.
calcblock* GetCurrentFrame();
// The database context of a method run's frame.
VDBBaseContext* GetExecDatabaseContext(const MethodExecState& inState);

#pragma once

// The progress indicator of a long operation over records (one reference): in a language
// process the program's indicator of the operation's kind, which the progress dialogs may
// show (never while the process's messages are off); elsewhere a bare indicator. Kinds: 9 work
// over a selection, 27 deletions.

#include "platform/base/VProgressIndicator.h"

constexpr ulmo::sLONG kEngineProgressSelection = 9;
constexpr ulmo::sLONG kEngineProgressDeletion = 27;

// The dialog of a language process waits a moment before it shows; inInterruptible lets its
// user stop the operation.
ulmo::VProgressIndicator* MakeEngineProgress(ulmo::sLONG inKind, bool inInterruptible);

// The message of a session of work over a table's selection.
void GetSelectionProgressTitle(const ulmo::VString& inTableName, ulmo::VString& outTitle);

// Where the indicators come from; the program's own unless replaced (a test watches or stops
// the operations through its own).
class IEngineProgressSource {
public:
	virtual ~IEngineProgressSource() = default;
	virtual ulmo::VProgressIndicator* MakeProgress(ulmo::sLONG inKind, bool inInterruptible) = 0;
};
// Null puts the program's own back; answers the previous source (null for the program's).
IEngineProgressSource* SetEngineProgressSource(IEngineProgressSource* inSource);

// A session of the indicator for the block's length, ended however the block is left.
class StEngineProgressSession {
public:
	StEngineProgressSession(ulmo::VProgressIndicator* inIndicator, ulmo::sLONG8 inMax, const ulmo::VString& inMessage)
		: fIndicator(inIndicator)
	{
		if (fIndicator)
			fIndicator->BeginSession(inMax, inMessage);
	}
	~StEngineProgressSession()
	{
		if (fIndicator)
			fIndicator->EndSession();
	}
	StEngineProgressSession(const StEngineProgressSession&) = delete;
	StEngineProgressSession& operator=(const StEngineProgressSession&) = delete;

private:
	ulmo::VProgressIndicator* fIndicator;
};

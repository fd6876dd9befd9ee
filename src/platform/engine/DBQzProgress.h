#pragma once

// The engine's progress on its long work (bringing a data file in step with its structure as
// it opens, building indexes): the application hands it an indicator at start-up, and the
// engine runs a session on it, nested as the work is, while such work goes on. Without an
// indicator nothing is told.

#include "platform/base/VProgressIndicator.h"

struct sqlite3;

// Retained; null removes it. The text is the message of work that names none (an index
// without a name).
void SetEngineProgressIndicator(ulmo::VProgressIndicator* inIndicator, const ulmo::VString& inText = ulmo::VString());
// One reference, null when none was given.
ulmo::VProgressIndicator* RetainEngineProgressIndicator();

// A session of the indicator for the block's length, with no known end. Given a connection,
// the indicator moves on while its statements run (every few thousand steps of the SQL
// engine), so that a single long statement shows it works. Work that may stop (a statement
// whose transaction then rolls back whole) lets the user interrupt the session: its running
// statement then fails as interrupted. Other work runs to its end.
class StEngineProgress {
public:
	StEngineProgress(const ulmo::VString& inMessage, sqlite3* inConnection = nullptr, bool inMayStop = false);
	~StEngineProgress();
	StEngineProgress(const StEngineProgress&) = delete;
	StEngineProgress& operator=(const StEngineProgress&) = delete;

private:
	// SQLite's progress handler: non-zero stops the statement.
	static int MoveOn(void* inSession);

	ulmo::VRefPtr<ulmo::VProgressIndicator> fIndicator;
	sqlite3* fConnection;
	bool fMayStop;
	// The session around this one on the same task, whose indicator moves on again after it.
	StEngineProgress* fOuter;
};

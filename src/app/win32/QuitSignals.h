#pragma once

// SIGTERM, SIGHUP and SIGINT ask for an orderly quit, as the end of a session does: the 'QUIT'
// command with -1 runs in the main task. During the shutdown's wind-down they end the wait
// for the tasks still running instead. A watcher thread does the work; the handlers only
// hand the signal over through a pipe.

class VQzQuitSignals {
public:
	VQzQuitSignals();
	~VQzQuitSignals();
	VQzQuitSignals(const VQzQuitSignals&) = delete;
	VQzQuitSignals& operator=(const VQzQuitSignals&) = delete;

	bool IsInstalled() const { return fInstalled; }

private:
	bool fInstalled = false;
};

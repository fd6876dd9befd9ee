#pragma once

// A request worker's wait for something other than its client (a web process's answer, a
// session another request is using): for its time the server serves its other requests with
// one worker more, so that a slow request holds up only the requests that wait for the same
// thing. Nested waits count once; on a thread that is no request worker it does nothing.

namespace ulmo {

class StHTTPWorkerWait {
public:
	StHTTPWorkerWait();
	~StHTTPWorkerWait();
	StHTTPWorkerWait(const StHTTPWorkerWait&) = delete;
	StHTTPWorkerWait& operator=(const StHTTPWorkerWait&) = delete;

private:
	bool fCounted = false;
};

} // namespace ulmo

#pragma once

// A TCP client connection with time-outs, for the program's clients of local services. Its
// calls block the thread they run on: a cooperative task runs them through RunBesideTask, so
// the other fibers go on meanwhile.

#include "platform/base/VTypes.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace ulmo {

class VTCPClientEndPoint {
public:
	VTCPClientEndPoint() = default;
	~VTCPClientEndPoint() { Close(); }
	VTCPClientEndPoint(const VTCPClientEndPoint&) = delete;
	VTCPClientEndPoint& operator=(const VTCPClientEndPoint&) = delete;

	// 0, or the errno of the failure (ETIMEDOUT when the time ran out, EHOSTUNREACH when the
	// name gives no address). A connection already open is closed first.
	int Connect(const std::string& inHost, uint16_t inPort, sLONG inTimeoutMs);
	bool IsOpen() const { return fSocket >= 0; }
	void Close();

	// 0 once every byte is written, else the errno (ETIMEDOUT when the time ran out).
	int WriteAll(const void* inBytes, size_t inLength, sLONG inTimeoutMs);
	// Reads what comes within the time: the count of bytes (> 0), 0 when none came in time,
	// -1 when the peer closed or the read failed (errno tells which; 0 for a close).
	long ReadSome(void* outBytes, size_t inMaxLength, sLONG inTimeoutMs);

private:
	int fSocket = -1;
};

// Runs inWork on a worker thread and waits for its end; the wait yields to the other fibers
// of a cooperative task. The worker threads are kept for the next calls.
void RunBesideTask(const std::function<void()>& inWork);
// The same, the calling thread itself first waiting up to inKeepTurn for the end: a call that
// ends by then costs its task no turn of the scheduler; a longer one holds up the other fibers
// for no more than inKeepTurn before they run while it goes on.
void RunBesideTask(const std::function<void()>& inWork, std::chrono::microseconds inKeepTurn);

} // namespace ulmo

#pragma once

// A client request to the server, as the language and the database send one: what it
// writes, the sending and what it reads back. The client/server layer makes requests on the
// process's connection; until it is installed no process has a connection.

#include "platform/base/VRefCountable.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>

class VDBLanguageContext;

namespace ulmo {
class VStream;
}

// Runs a project method on the server for a remote application.
constexpr int32_t kRequestExecuteMethod = 66;
// The server flushes its engine's cache into its files (297 on a remote client).
constexpr int32_t kRequestFlushServerCache = 72;

class VQzRequest : public ulmo::IRefCountable {
public:
	// The stream the request is written to; its swap flag tells the server's byte order.
	virtual ulmo::VStream* GetOutputStream() = 0;
	// Sends the request and waits for the reply.
	virtual void Send() = 0;
	// The reply, once sent without error.
	virtual ulmo::VStream* GetReplyStream() = 0;
	// The stored error: its low 16 bits when it carries a runtime error; 0 for none.
	virtual int16_t GetErrorCode() const = 0;
};

// Makes a new request of the code on the connection of the context's process (one
// reference), or null when the process has none. The client connection installs it; a
// program without one (VNoServerConnection, the start-up's stand-in) has no server.
class IServerRequests {
public:
	virtual VQzRequest* MakeRequest(VDBLanguageContext* inContext, int32_t inRequestCode) = 0;

protected:
	~IServerRequests() = default;
};
class VNoServerConnection : public IServerRequests {
public:
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t) override { return nullptr; }
};
VServiceSlot<IServerRequests>& ServerRequestsSlot();
VQzRequest* MakeServerRequest(VDBLanguageContext* inContext, int32_t inRequestCode);
// A request that acts in the process's own context on the server (its sets, its methods): the
// UUID of the process's twin leads the body: the process may send it on the session's shared
// connection, and its twin is the client's on the server whichever connection it came on.
// A process without a twin names the null UUID; null when it has no server.
VQzRequest* MakeProcessServerRequest(VDBLanguageContext* inContext, int32_t inRequestCode);

#pragma once

// The server's side of the resource requests (1 to 12): reads from the structure's store for
// any logged-in user, changes (2, 3, 5, 6, 10) only for the designer, each change answered
// with its stamp and described as the action the other clients are to apply.

#include "platform/base/VRefCountable.h"
#include "resources/VResourceAction.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CPseudoResDBQz;
class VQzRequestReply;

// The user number whose logins may change the structure.
constexpr ulmo::sLONG kDesignerUserNumber = 1;
constexpr int16_t kReplyAccessDenied = -9991;

class VResourceRequestHandler {
public:
	// The store stays the caller's; inNumber is the container number the clients use.
	VResourceRequestHandler(CPseudoResDBQz& inStore, int16_t inNumber);

	static bool IsResourceRequest(int16_t inCode);
	// Serves the request for the user; a change served leaves its action in outAction
	// (null otherwise). The reply's status is set on a failure.
	void Handle(VQzRequestReply& ioRequest, ulmo::sLONG inUserNumber, ulmo::VRefPtr<VResourceAction>& outAction);
	int16_t GetContainerNumber() const { return fNumber; }
	// The store's marker, made once when it has none: a copy made of another store, or of
	// this one before its marker changed, is rebuilt whole.
	ulmo::sLONG8 GetMarker();

private:
	void Fetch(VQzRequestReply& ioRequest);
	void Synchronize(VQzRequestReply& ioRequest);
	VResourceAction* Add(VQzRequestReply& ioRequest);
	VResourceAction* WriteData(VQzRequestReply& ioRequest);
	VResourceAction* Remove(VQzRequestReply& ioRequest, bool inWholeType);
	VResourceAction* SetName(VQzRequestReply& ioRequest);

	CPseudoResDBQz& fStore;
	const int16_t fNumber;
	std::mutex fMutex;
};

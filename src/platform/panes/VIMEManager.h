#pragma once

// The input method: a composition (preedit) goes to the client that has the keyboard focus,
// drawn at its caret outside its text; only a commit becomes typed text. The display
// backend's text editing and the control channel queue it as events (VWindowMgr's
// InjectComposition and InjectCommit), handed here when the focused input's process takes them.

#include "platform/base/VString.h"

namespace ulmo {

class IIMEClient {
public:
	virtual ~IIMEClient() = default;
	// The preedit and its cursor (UTF-16 units into it); an empty text ends it.
	virtual void IMESetMarkedText(const VString& inText, sLONG inCursor) = 0;
	virtual void IMECommitText(const VString& inText) = 0;
};

class VIMEManager {
public:
	static VIMEManager& Get();

	// The focused client; a client leaving clears it only when it is the current one.
	void SetClient(IIMEClient* inClient);
	void RemoveClient(IIMEClient* inClient);
	IIMEClient* GetClient() const { return fClient; }

	// False without a client.
	bool Compose(const VString& inText, sLONG inCursor);
	bool Commit(const VString& inText);

private:
	IIMEClient* fClient = nullptr;
	bool fComposing = false;
};

} // namespace ulmo

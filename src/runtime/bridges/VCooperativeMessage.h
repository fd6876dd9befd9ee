#pragma once

// A credential check sent to the main task: the users' token opening runs there whichever
// thread asks.

#include "platform/base/VMessage.h"
#include "platform/base/VString.h"

#include <atomic>

class VCooperativeMessage : public ulmo::VMessage {
public:
	VCooperativeMessage(const ulmo::VString& inUserName, const ulmo::VString& inPassword, uint8_t inOption);

	// True once a token opened for the user; false before execution.
	bool GetResult() const { return fResult.load(); }
	// The user of the token; -1 until one opened. Kept in the message, not written through
	// the caller's pointer: a message that timed out may still run after its sender returned.
	ulmo::sLONG GetUserNumber() const { return fUserNumber.load(); }

protected:
	void DoExecute() override;

private:
	std::atomic<bool> fResult{ false };
	const ulmo::VString fUserName;
	const ulmo::VString fPassword;
	const uint8_t fOption;
	std::atomic<ulmo::sLONG> fUserNumber{ -1 };
};

// Checks the user's name and password on the main task: 0 with the user's number in
// outUserNumber (when given), else kBridgeBadUser, also when the main task did not answer
// in time. inUnused is not read.
[[nodiscard]] ulmo::VError ValidateUserOnMainTask(const ulmo::VString& inUserName, const ulmo::VString& inPassword, void* inUnused, ulmo::sLONG* outUserNumber);

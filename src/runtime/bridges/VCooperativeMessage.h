#pragma once

// A credential check sent to the main task: the users' token opening runs there whichever
// thread asks.

#include "platform/base/VMessage.h"
#include "platform/base/VString.h"

class VCooperativeMessage : public ulmo::VMessage {
public:
	// outUserNumber may be null; it is written only when a token opens.
	VCooperativeMessage(const ulmo::VString& inUserName, const ulmo::VString& inPassword, uint8_t inOption, ulmo::sLONG* outUserNumber);

	// True once a token opened for the user; false before execution and after a time-out.
	bool GetResult() const { return fResult; }

protected:
	void DoExecute() override;

private:
	bool fResult = false;
	const ulmo::VString fUserName;
	const ulmo::VString fPassword;
	const uint8_t fOption;
	ulmo::sLONG* const fUserNumber;
};

// Checks the user's name and password on the main task: 0 with the user's number in
// outUserNumber (when given), else kBridgeBadUser. inUnused is not read.
[[nodiscard]] ulmo::VError ValidateUserOnMainTask(const ulmo::VString& inUserName, const ulmo::VString& inPassword, void* inUnused, ulmo::sLONG* outUserNumber);

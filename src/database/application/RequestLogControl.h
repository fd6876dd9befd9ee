#pragma once

// The request log as the database parameters reach it: started with a number, stopped with 0,
// read back as its number (0 while off). The server edition installs its log; a program
// without one reads 0 and changes nothing.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

class IRequestLogControl {
public:
	virtual ~IRequestLogControl() = default;
	// 0 stops the log; a positive number stops it, then starts a log of that number; a
	// negative one changes nothing.
	virtual void SetRequestLogNumber(ulmo::sLONG inNumber) = 0;
	virtual ulmo::sLONG GetRequestLogNumber() const = 0;
};

class VNoRequestLogControl : public IRequestLogControl {
public:
	void SetRequestLogNumber(ulmo::sLONG) override {}
	ulmo::sLONG GetRequestLogNumber() const override { return 0; }
};

VServiceSlot<IRequestLogControl>& RequestLogControlSlot();

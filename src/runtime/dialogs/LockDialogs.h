#pragma once

// The dialog of the design-object locks as the lower areas ask for it. The forms area shows
// it as an internal dialog once installed (runs with a display or a control channel);
// headless, the refusal goes to the alert sink once.

#include "runtime/ServiceSlot.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <functional>

// Tries the lock again: true when granted; else ioHolder names the holder (null when the
// refusal is no conflict).
using LockRetry = std::function<bool(ulmo::VRefPtr<ulmo::VValueBag>& ioHolder)>;

class ILockDialogs {
public:
	// "alreadyedit": who holds the requested objects (the first key's text formatted with the
	// request, then with the holder's "locker" bag) and why the edit waits (the second key's
	// text). It runs until inRetry grants the lock, asked at each click on Retry when
	// inShowRetry and every second when inRetryByItself, or until the user closes it. Whether
	// the lock was granted.
	virtual bool RunLockDialog(const ulmo::VValueBag& inRequest, const ulmo::VValueBag* inHolder, const ulmo::VString& inFirstKey, const ulmo::VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry) = 0;

protected:
	~ILockDialogs() = default;
};

// Headless: the already-edited alert through the alert sink, no retry.
class VHeadlessLockDialogs : public ILockDialogs {
public:
	bool RunLockDialog(const ulmo::VValueBag& inRequest, const ulmo::VValueBag* inHolder, const ulmo::VString& inFirstKey, const ulmo::VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry) override;
};

VServiceSlot<ILockDialogs>& LockDialogsSlot();

// The texts "alreadyedit" shows: the first key's localized text formatted with the request
// and then with the holder (a key without text stands as it is), and the second key's.
ulmo::VString FormatLockMessage(const ulmo::VString& inKey, const ulmo::VValueBag& inRequest, const ulmo::VValueBag* inHolder);

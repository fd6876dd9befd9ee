#pragma once

// The monitor's console list: each entry is an object of three values (the time, the source
// and the text of one message), kept in the console array, which collects the messages the
// monitor posts and keeps the newest kMaxEntries of them.

#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VValueController.h"
#include "platform/base/VTime.h"

#include <deque>
#include <optional>

class VValueController_ConsoleProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG { kKindStamp = 83, kKindSource = 84, kKindMessage = 85 };

	VValueController_ConsoleProxy(const ulmo::VString& inName, ulmo::sLONG inKind, const ulmo::VTime& inStamp, ulmo::sLONG inSource, const ulmo::VString& inMessage);
	explicit VValueController_ConsoleProxy(ulmo::sLONG inKind);

	static bool ServesKind(ulmo::sLONG inKind) { return inKind >= kKindStamp && inKind <= kKindMessage; }

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	void GetTime(ulmo::VTime& outTime) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	// The figure is fixed: reported once, then after each refresh.
	bool Sample(ulmo::uLONG) override { return true; }
	void InitValue();

private:
	ulmo::sLONG fKind;
	std::optional<ulmo::VTime> fStamp;
	ulmo::sLONG fSource = -1;
	std::optional<ulmo::VString> fMessage;
};

class VObjectController_Console : public VObjectController {
public:
	VObjectController_Console();
	VObjectController_Console(const ulmo::VTime& inStamp, ulmo::sLONG inSource, const ulmo::VString& inMessage);

	ulmo::sLONG GetKind() const override { return kKindConsole; }
	ulmo::sLONG GetValueCount() const override { return 3; }
};

class VObjectsArrayController_Console : public VObjectsArrayController {
public:
	// Entries kept; the oldest go first.
	static constexpr size_t kMaxEntries = 1000;

	VObjectsArrayController_Console() = default;

	ulmo::sLONG GetArrayKind() const override { return kArrayConsole; }
	// Removes the ended entries, adds the messages posted since the last tick, then drops the
	// oldest entries past the limit; each new entry's values report their change once.
	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	// Sources 1 to 3; any task may post.
	void AddMessage(ulmo::sLONG inSource, const ulmo::VString& inMessage);
	size_t CountPendingMessages();

private:
	struct Pending {
		ulmo::VTime fStamp;
		ulmo::sLONG fSource;
		ulmo::VString fMessage;
	};
	ulmo::VCriticalSection fPendingLock;
	std::deque<Pending> fPending;
};

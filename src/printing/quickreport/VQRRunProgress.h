#pragma once

// The progress of a report run's passes over a table: the measuring passes and the collection
// of a cross table's cells show it, and stop when its user interrupts it.

#include "platform/base/VProgressIndicator.h"
#include "platform/base/VRefCountable.h"

#include <cstdint>
#include <functional>

class IQRDatabase;

// Progress kind of the passes over the records.
constexpr ulmo::sLONG kQRProgressKind = 15;

class VQRRunProgress {
public:
	// Where the indicators come from: the program's dialog indicator of the kind and options
	// unless replaced (a test watches or stops the runs through its own); one reference.
	using IndicatorMaker = std::function<ulmo::VProgressIndicator*(ulmo::sLONG inKind, ulmo::sLONG inOptions)>;
	static IndicatorMaker SetIndicatorMaker(IndicatorMaker inMaker);
	static ulmo::VProgressIndicator* MakeIndicator(ulmo::sLONG inKind, ulmo::sLONG inOptions);

	explicit VQRRunProgress(int32_t inTable)
		: fTable(inTable)
	{
	}
	~VQRRunProgress();
	VQRRunProgress(const VQRRunProgress&) = delete;
	VQRRunProgress& operator=(const VQRRunProgress&) = delete;

	// The table walked, whose name the sessions show.
	void SetTable(int32_t inTable, IQRDatabase* inDatabase);
	// A session of the kind's indicator up to the maximum, titled by the kind.
	void BeginProgress(ulmo::sLONG inKind, int32_t inMaximum);
	// False once the user interrupted the session.
	bool Progress(int32_t inValue);
	bool IsInterrupted() const;
	void EndProgress();

private:
	int32_t fTable;
	IQRDatabase* fDatabase = nullptr;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fIndicator;
	bool fSessionOpen = false;
};

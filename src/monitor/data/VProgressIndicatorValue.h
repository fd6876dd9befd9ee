#pragma once

// The monitor's one progress value: the title and figure of the long operation the server
// runs for an administrator (a verification, a compaction, a backup) and the number of the
// display it belongs to. Each new figure becomes a signal: the first of -1 or more while
// idle starts, the next ones progress, -2 ends. A remote monitor reads the figure from the
// update stream, so its signals fire there with the number and title read.

#include "monitor/data/VValueController.h"
#include "platform/link/VSignal.h"

#include <mutex>

class VValueController_ProgressIndicator : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 1;
	// The figure while no operation runs.
	static constexpr ulmo::Real kIdle = -2.0;

	VValueController_ProgressIndicator();

	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeString; }
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::Real GetReal() const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	// Sampled only when refreshed: each refresh is a new figure to report.
	bool Sample(ulmo::uLONG) override { return true; }
	void SetIndicatorID(ulmo::sLONG inID);
	ulmo::sLONG GetIndicatorID() const;
	void InitValue();

	void SetTitle(const ulmo::VString& inTitle);
	void SetProgress(ulmo::Real inFigure);
	bool IsRunning() const;

	ulmo::VSignalT_2<ulmo::sLONG, ulmo::VString>& GetStartedSignal() { return fStartedSignal; }
	ulmo::VSignalT_3<ulmo::sLONG, ulmo::Real, ulmo::VString>& GetProgressSignal() { return fProgressSignal; }
	ulmo::VSignalT_1<ulmo::sLONG>& GetEndedSignal() { return fEndedSignal; }
	void FireStarted(ulmo::sLONG inID, const ulmo::VString& inTitle) { fStartedSignal.Trigger(inID, inTitle); }
	void FireProgress(ulmo::sLONG inID, ulmo::Real inFigure, const ulmo::VString& inTitle) { fProgressSignal.Trigger(inID, inFigure, inTitle); }
	void FireEnded(ulmo::sLONG inID) { fEndedSignal.Trigger(inID); }

private:
	~VValueController_ProgressIndicator() override;

	struct State {
		ulmo::sLONG fID = 0;
		ulmo::VString fTitle;
		ulmo::Real fProgress = kIdle;
	};
	State ReadState() const;
	// With the lock held.
	State StateLocked() const { return { fIndicatorID, fTitle, fProgress }; }

	// Any task may report progress while the monitor task writes the value.
	mutable std::mutex fLock;
	ulmo::VString fTitle;
	ulmo::Real fProgress = kIdle;
	ulmo::sLONG fIndicatorID = 0;
	ulmo::VSignalT_2<ulmo::sLONG, ulmo::VString> fStartedSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_3<ulmo::sLONG, ulmo::Real, ulmo::VString> fProgressSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_1<ulmo::sLONG> fEndedSignal{ ulmo::VSignal::ESM_Asynchronous };
};

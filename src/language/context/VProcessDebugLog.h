#pragma once

// The debug log's records of a process's life: its start once its language context is made,
// its stop when its entry routine has returned. Installed with the language's services.

#include "runtime/tasks/ProcessNotices.h"

class VProcessDebugLog : public IProcessDebugLog {
public:
	static VProcessDebugLog& Get();
	void LogProcessStart(VQzTask* inProcess) override;
	void LogProcessEnd(VQzTask* inProcess) override;
};

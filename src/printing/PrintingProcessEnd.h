#pragma once

// What a language process leaves open in printing ends with it: the print job, the held
// printing job and the printer it owns, and its printing state.

#include "runtime/tasks/ProcessNotices.h"

class VPrintingProcessEnd : public IProcessEndServices {
public:
	// The maintenance centre and the server connections are not part of this program: their
	// ends have nothing to close.
	void CloseMaintenanceDialog(VQzTask*) override {}
	void EndPrintJob(VQzTask* inProcess) override;
	void EndClientConnection(VQzTask*) override {}

	// Installs the process's one instance unless another service is installed.
	static void Install();
};

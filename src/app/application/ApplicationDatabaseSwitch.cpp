#include "app/application/ApplicationDatabaseSwitch.h"

#include "app/application/VQzApplication.h"
#include "database/opening/DatabaseSwitch.h"

namespace {

class VApplicationDatabaseSwitch : public IDatabaseSwitch {
public:
	explicit VApplicationDatabaseSwitch(VQzApplication* inApplication)
		: fApplication(inApplication)
	{}
	bool AcceptsDatabaseSwitch() override { return fApplication->GetOpenDatabase() != nullptr && !fApplication->IsQuitRequested() && !fApplication->GetPendingStartup(); }
	void SwitchDatabase(VApplicationOpenRequest* inRequest) override { fApplication->SwitchDatabase(0, inRequest); }

private:
	VQzApplication* fApplication;
};

} // namespace

void InstallApplicationDatabaseSwitch(VQzApplication* inApplication)
{
	static IDatabaseSwitch* sInstalled = nullptr;
	IDatabaseSwitch* previous = DatabaseSwitchSlot().Install(inApplication ? new VApplicationDatabaseSwitch(inApplication) : nullptr);
	if (previous == sInstalled)
		delete previous;
	sInstalled = DatabaseSwitchSlot().IsInstalled() ? &DatabaseSwitchSlot().Get() : nullptr;
}

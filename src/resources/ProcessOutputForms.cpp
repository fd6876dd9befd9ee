#include "resources/ProcessOutputForms.h"

#include <map>
#include <mutex>

using namespace ulmo;

namespace {

struct OutputForms {
	std::mutex fLock; // processes run on the main thread; preemptive tasks may ask too
	std::map<sLONG, ProcessOutputForm> fForms;
};

OutputForms& OutputFormStore()
{
	static OutputForms sForms;
	return sForms;
}

} // namespace

void SetProcessOutputForm(sLONG inProcess, const ProcessOutputForm& inForm)
{
	std::lock_guard<std::mutex> lock(OutputFormStore().fLock);
	OutputFormStore().fForms[inProcess] = inForm;
}

bool GetProcessOutputForm(sLONG inProcess, ProcessOutputForm& outForm)
{
	std::lock_guard<std::mutex> lock(OutputFormStore().fLock);
	auto found = OutputFormStore().fForms.find(inProcess);
	if (found == OutputFormStore().fForms.end())
		return false;
	outForm = found->second;
	return true;
}

void ForgetProcessOutputForm(sLONG inProcess)
{
	std::lock_guard<std::mutex> lock(OutputFormStore().fLock);
	OutputFormStore().fForms.erase(inProcess);
}

VString GetProcessOutputFormName(sLONG inProcess)
{
	ProcessOutputForm form;
	return GetProcessOutputForm(inProcess, form) ? form.fName : VString();
}

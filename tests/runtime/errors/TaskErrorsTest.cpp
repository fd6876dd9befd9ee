// The report of running code's errors, as the error dialog's fallback shows it: each error,
// then the method and line, and a count that decides the run's exit status.

#include "runtime/errors/TaskErrors.h"

#include "../RuntimeTestSupport.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/VErrorQz.h"

using namespace ulmo;

namespace {

class TaskErrorsTest : public RuntimeServicesTest {
protected:
	// What one report shows, for the error raised first.
	std::string Report(const TaskErrorPlace* inPlace)
	{
		PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(15), VString(), VString(), nullptr));
		std::string shown;
		AlertSink previous = SetAlertSink([&](const AlertRecord& inRecord) { shown = inRecord.fText.ToUTF8(); });
		EXPECT_EQ(ReportTaskErrors(inPlace), TaskErrorsOutcome::kAbort);
		SetAlertSink(previous);
		return shown;
	}
	StErrorContextInstaller fErrors = StErrorContextInstaller(false);
};

TEST_F(TaskErrorsTest, RunningCodesReportNamesTheMethodAndLineAndIsCounted)
{
	struct Case {
		const char* fName;
		const char* fMethod; // null: no method known
		int32_t fLine;
		bool fWithPlace;
		const char* fPlaceLine; // what ends the report, null for nothing
	} cases[] = {
		{ "method and line", "onStartup", 3, true, "method: onStartup, line 3\n" },
		{ "method only", "Compute", 0, true, "method: Compute\n" },
		{ "running code, no method", nullptr, 0, true, nullptr },
		{ "not running code", nullptr, 0, false, nullptr },
	};
	for (const Case& c : cases) {
		VString method(c.fMethod ? c.fMethod : "");
		TaskErrorPlace place{ c.fMethod ? &method : nullptr, c.fLine };
		int32_t before = GetRuntimeErrorReportCount();
		std::string shown = Report(c.fWithPlace ? &place : nullptr);
		EXPECT_EQ(shown.rfind("Error 15 (QzRT)\n", 0), 0u) << c.fName << ": " << shown;
		EXPECT_NE(shown.find(ListText(29, 15).ToUTF8()), std::string::npos) << c.fName << ": " << shown;
		if (c.fPlaceLine)
			EXPECT_EQ(shown.substr(shown.size() - std::string(c.fPlaceLine).size()), c.fPlaceLine) << c.fName;
		else
			EXPECT_EQ(shown.find("method:"), std::string::npos) << c.fName << ": " << shown;
		EXPECT_EQ(GetRuntimeErrorReportCount() - before, c.fWithPlace ? 1 : 0) << c.fName;
	}
	// Nothing pending: nothing shown, nothing counted.
	TaskErrorPlace place;
	int32_t before = GetRuntimeErrorReportCount();
	EXPECT_EQ(ReportTaskErrors(&place), TaskErrorsOutcome::kNone);
	EXPECT_EQ(GetRuntimeErrorReportCount(), before);
}

} // namespace

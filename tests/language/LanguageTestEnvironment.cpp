// Every language test runs with what the language contexts serve installed, as the program
// has it after start-up; a test that wants other answers installs its own for a scope.
// A test that leaves errors on the task's error context fails: the tests after it would see
// them, and which tests those are depends on the run's order.

#include "language/context/VLanguageContextServices.h"
#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

namespace {

class LanguageServicesEnvironment : public ::testing::Environment {
public:
	void SetUp() override { VLanguageContextServices::Install(); }
};

class LeftErrorsCheck : public ::testing::EmptyTestEventListener {
	void OnTestEnd(const ::testing::TestInfo& inTest) override
	{
		ulmo::VErrorTaskContext* task = ulmo::VErrorTaskContext::GetCurrent();
		ulmo::VErrorContext* context = task ? task->GetContext() : nullptr;
		if (context && !context->IsEmpty()) {
			ADD_FAILURE() << inTest.test_suite_name() << "." << inTest.name() << " left errors on the task's error context";
			context->Flush();
		}
	}
};

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new LanguageServicesEnvironment);

struct LeftErrorsCheckInstaller {
	LeftErrorsCheckInstaller() { ::testing::UnitTest::GetInstance()->listeners().Append(new LeftErrorsCheck); }
} sLeftErrorsCheck;

} // namespace

#pragma once

// Fails a test that leaves errors on the task's error context: the tests after it would see
// them, and which tests those are depends on the run's order. A program registers it once
// (QZ_FAIL_TESTS_THAT_LEAVE_ERRORS in one of its sources).

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

class LeftErrorsCheck : public ::testing::EmptyTestEventListener {
	void OnTestEnd(const ::testing::TestInfo& inTest) override
	{
		ulmo::VErrorTaskContext* task = ulmo::VErrorTaskContext::GetCurrent();
		ulmo::VErrorContext* context = task ? task->GetContext() : nullptr;
		if (context && !context->IsEmpty()) {
			ADD_FAILURE() << inTest.test_suite_name() << "." << inTest.name() << " left errors on the task's error context (" << context->GetErrorCount() << " errors, " << task->GetContextDepth() << " contexts installed)";
			context->Flush();
		}
	}
};

#define QZ_FAIL_TESTS_THAT_LEAVE_ERRORS                                                                        \
	namespace {                                                                                                \
	struct LeftErrorsCheckInstaller {                                                                          \
		LeftErrorsCheckInstaller() { ::testing::UnitTest::GetInstance()->listeners().Append(new LeftErrorsCheck); } \
	} sLeftErrorsCheck;                                                                                        \
	}

#pragma once

// Tests whose formula texts parse against names of their own: the runtime started once, a
// list of code names (dot syntax on) the host's while each test runs.

#include "app/ProgramEntry.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"

#include <gtest/gtest.h>

class FormulaNamesTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { ASSERT_TRUE(StartRuntime()); }
	void SetUp() override
	{
		fCode.SetAcceptsDotSyntax(true);
		fPreviousCode = GetHostCodeDatabase();
		SetHostCodeDatabase(&fCode);
	}
	void TearDown() override { SetHostCodeDatabase(fPreviousCode); }

	VListCodeDatabase fCode;
	ICodeDatabase* fPreviousCode = nullptr;
};

// Every language test runs with what the language contexts serve installed, as the program
// has it after start-up; a test that wants other answers installs its own for a scope.

#include "support/LeftErrorsCheck.h"

#include "language/context/VLanguageContextServices.h"

#include <gtest/gtest.h>

namespace {

class LanguageServicesEnvironment : public ::testing::Environment {
public:
	void SetUp() override { VLanguageContextServices::Install(); }
};

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new LanguageServicesEnvironment);

} // namespace

QZ_FAIL_TESTS_THAT_LEAVE_ERRORS

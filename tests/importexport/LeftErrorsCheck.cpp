// Every test of this program leaves the task's error context as it found it.

#include "support/LeftErrorsCheck.h"

QZ_FAIL_TESTS_THAT_LEAVE_ERRORS

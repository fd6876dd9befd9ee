#pragma once

// The method tokens are a value of the floor below the database.
#include "values/tokens/VQzTokens.h"

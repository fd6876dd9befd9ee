#pragma once

// Process-wide answers the application's actions depend on.

// This edition has no design environment: false.
bool IsDesignEnvironmentPresent();
// Whether "design" and "userMode" may leave the run: true at start; an application-mode start
// clears it while it runs.
bool IsReturnToDesignAllowed();
void SetReturnToDesignAllowed(bool inAllowed);

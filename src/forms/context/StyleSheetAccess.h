#pragma once

// The style sheets of the application the running process works on.

class VStyleSheetManager;

// The current database's; outside one, a manager that knows none.
const VStyleSheetManager* GetCurrentStyleSheetManager();

#pragma once

// The application's side of the language's database switch (database/opening/DatabaseSwitch.h).

class VQzApplication;

// Installs the switch over the application (null takes it away again).
void InstallApplicationDatabaseSwitch(VQzApplication* inApplication);

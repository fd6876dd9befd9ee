#pragma once

// The database's SQL settings as the SQL component takes them.

namespace ulmo {
class VValueBag;
}

// The settings (the open database's when none are given) into the component. Of the engine's
// ("com.qz/sql/engine"), "case_sensitive": how statements compare texts. Nothing without a
// component or settings.
void ApplySQLServerSettings(const ulmo::VValueBag* inSettings);

// Has the database's settings reach ApplySQLServerSettings whenever they are applied.
void InstallSQLSettingsReceiver();

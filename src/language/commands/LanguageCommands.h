#pragma once

// The built-in command bodies of the language, one source file a theme. Registered by
// number with the program's tables, so every program that starts the language (the runtime
// and the developer tools) runs the same bodies.

class VLegacyLanguage;

void RegisterLanguageCommands(VLegacyLanguage& ioCatalog);

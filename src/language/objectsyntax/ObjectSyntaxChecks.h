#pragma once

// Checks of the object-syntax parser over texts and over the methods of a database, for the
// internal commands that test it. Failing methods are logged, one file a method, in the log
// folder.

#include "platform/base/VString.h"

#include <filesystem>

class VQzDatabase;

// The text parsed as one line, rewritten and written back (empty when it does not parse).
void PreprocessObjectSyntaxText(const ulmo::VString& inText, ulmo::VString& outText);

// Parses each line and the whole of the named method (with inTransform, also rewrites it);
// false, with "name_line" entries logged to "do_SyntaxParseMethod.<name>.log" (or
// "do_SyntaxTransformedMethod.<name>.log"), when any part failed or there is no such method.
bool CheckMethodObjectSyntax(VQzDatabase* inDatabase, const ulmo::VString& inName, bool inTransform);
// Every method of the database; inExtended also logs the methods without code as void.
bool CheckAllMethodsObjectSyntax(VQzDatabase* inDatabase, bool inExtended);

// The name reduced to one file-name component: no "/", "\" or "..", never empty.
ulmo::VString MakeSafeFileComponent(const ulmo::VString& inName);

// Where the logs go (the temporary folder until one is set).
void SetObjectSyntaxLogFolder(const std::filesystem::path& inFolder);
std::filesystem::path GetObjectSyntaxLogFolder();

#pragma once

// The steps of the open sequence that turn an opened structure into the running application's
// managers: resource chain, localization, version check, first login, table proxies with the
// orphans of deleted tables, method and form lists, language root, menus, plug-ins and
// components. Each answers true to go on.

#include "database/opening/DatabaseFiles.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>

class CPseudoResContainer;
class ISpecialFolderDatabase;
class VSettingsLevels;
class VQzDatabase;
class VQzDatabase_application_impl;
class VQzLocalizationManager;

bool InitResourceChain(VQzDatabase_application_impl& ioDatabase);
bool InitLocalizationManager(VQzDatabase_application_impl& ioDatabase);
// Loads the program's common localization files into the manager: from each localization
// folder of the language in the program's resources folder (kind 35), else of the language
// the database's Resources folder (kind 36) offers, else of English, the file "Common" + the
// ISO 639-1 code + ".xlf", or else "Common" + the RFC 3066bis code ("en-US") + ".xlf".
void LoadCommonLocalization(const ISpecialFolderDatabase& inDatabase, VQzLocalizationManager& ioManager, ulmo::uLONG inLanguage); // a DialectCode
bool InitPictureManager(VQzDatabase_application_impl& ioDatabase);
// The web settings an older structure format kept as resources or under older keys, written
// into the structure's level of the settings (format and secondary version of the header);
// false when there is no such level.
bool ConvertOldWebSettingsOfStructure(VSettingsLevels& ioLevels, CPseudoResContainer* inResources, ulmo::sLONG inFormatVersion, ulmo::sLONG inSecondaryVersion);
// A structure of another format than the current one has its web settings converted.
bool CheckStructureVersion(VQzDatabase_application_impl& ioDatabase);
// The users and groups of the structure loaded (their parts made when missing) and brought
// to the current security version.
bool InitSecurityManager(VQzDatabase_application_impl& ioDatabase);
bool LogInFirstUser(VQzDatabase_application_impl& ioDatabase);
bool InitTableProxies(VQzDatabase_application_impl& ioDatabase);
bool InitMethodListWithOrphans(VQzDatabase_application_impl& ioDatabase);
// The project form list (its id kept at "PRQz" offset 16, made when there is none), the forms
// of deleted tables moved into it under orphan names, then each table's list (its id kept in
// the table's entry). False when a list can be neither read nor made.
bool InitFormLists(VQzDatabase_application_impl& ioDatabase);
// Brings every form list of a local database to the current format once ("PRQz" byte 87
// becomes 2).
void UpgradeFormLists(VQzDatabase_application_impl& ioDatabase);
bool InitLanguageRuntime(VQzDatabase_application_impl& ioDatabase, bool inCompiled);
// Loads the menu bars; a conversion moves the older bar icons ("MEPI") into the picture
// library; a structure without bars gets the default one, stored as "BAQz" 1. Always true.
bool InitMenus(VQzDatabase_application_impl& ioDatabase);
// The database's choice-list manager with its index read; false when the index cannot be read.
bool CreateChoiceLists(VQzDatabase& ioDatabase);
// The database's named entry filters (a damaged store leaves them empty), followed: a change of
// 'STQz' reloads the host's. True when the manager was made.
bool CreateFilterManager(VQzDatabase& ioDatabase);
bool LoadPlugins(VQzDatabase_application_impl& ioDatabase);
bool InitComponents(VQzDatabase_application_impl& ioDatabase);

// The code an open structure holds, from its engine's header. A header without the
// "source_code_available" mark is one this program wrote, and it writes interpreted code only.
EStructureCodeKind GetOpenStructureCodeKind(const VQzDatabase& inDatabase, const ulmo::VFilePath& inStructure);

// The program's version as resource "VEQz" 128 bounds it: major in the high byte, minor in
// the low one.
ulmo::sWORD GetProgramVersionWord();

// The name an orphan gets: inBase when free, else inBase followed by "_" and the first counter
// from 1 that is free, always within 31 characters. The base is cut before the counter is
// added, so the name tested is the name stored and two cut names never collide.
ulmo::VString MakeOrphanName(const ulmo::VString& inBase, const std::function<bool(const ulmo::VString&)>& inIsTaken);

#pragma once

// What the lists ask of their database, which sits above them: the registry of its outermost
// language root, the localisation of item texts and the owner of its pictures. Installed at
// start-up by the language area; without it lists of a database get no number.

#include "platform/base/VString.h"

class ISpecialFolderDatabase;
class VQzDatabase;
class VQzPictureProxy;
class VTreeCommands;

class ITreeDatabaseServices {
public:
	virtual ~ITreeDatabaseServices() = default;
	// Null when the database has no language root.
	virtual VTreeCommands* GetTreeCommands(VQzDatabase* inDatabase) = 0;
	// The same without making one: a list that dies after its registry leaves nothing to do.
	virtual VTreeCommands* FindTreeCommands(VQzDatabase* inDatabase) = 0;
	// False when the database has no localisation or the reference resolves to nothing.
	virtual bool ResolveLocalizedText(VQzDatabase* inDatabase, const ulmo::VString& inText, ulmo::VString& outText) = 0;
	virtual const ISpecialFolderDatabase* GetPictureDatabase(VQzDatabase* inDatabase) = 0;
	// A new proxy on the picture of the database's picture-library entry; null without one.
	virtual VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase* inDatabase, ulmo::sLONG inNumber) = 0;
	// Whether the database is the internal dialogs' own: its lists are no lists for the code
	// of other databases. Services that know no such database answer false.
	virtual bool IsInternalDialogDatabase(VQzDatabase*) { return false; }
};

// Not owned; null uninstalls.
void InstallTreeDatabaseServices(ITreeDatabaseServices* inServices);
ITreeDatabaseServices* GetTreeDatabaseServices();

#pragma once

// What the method command families share.

class VLegacyLanguage;
class VQzDatabase;
struct CommandCallBlock;

// The database of the calling code; with the star, the host when that is a component.
VQzDatabase* SelectMethodCommandDatabase(CommandCallBlock& ioBlock, bool inStar);

void RegisterMethodListCommands(VLegacyLanguage& ioCatalog);

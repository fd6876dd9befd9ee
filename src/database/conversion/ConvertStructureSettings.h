#pragma once

// The settings of an old structure carried into the current settings tree: its header's
// fields, its cache, interface, server and web resources, and the web virtual hosts the
// conversion's filter collected. Missing resources take their defaults; nothing here fails.

#include "database/conversion/OldResourceContainer.h"

namespace ulmo {
class VPreferences;
}

// The header's settings ('PRQz' 0 of the old layout), for formats 10 to 17.
void ConvertHeaderSettings(const VOldBytes& inHeader, ulmo::uBYTE inFormat, ulmo::VPreferences& ioSettings);

// Every setting of the old container; the web virtual hosts are read from the new structure's
// resources (their 'vhos' 1 and 101, as WriteVirtualHosts made them).
void ConvertStructureSettings(const VOldResourceContainer& inSource, ulmo::uBYTE inFormat, ulmo::uBYTE inSecondary, const MacResourceFork& inNew, ulmo::VPreferences& ioSettings);

// The host "Default" of 'vhos' (1 local, 101 remote) as the server's host element of id 0,
// unless it names the default folder and page.
void ConvertWebVirtualHost(const MacResourceFork& inNew, bool inRemote, ulmo::VPreferences& ioSettings);

// The 'vhos' of the folder and home page collected ("WebVirtualHost" with "Id" 0 and
// "DisplayName" "Default"); empty bytes when the bag cannot be written.
std::vector<uint8_t> MakeVirtualHostResource(const ulmo::VString& inFolder, const ulmo::VString& inHomePage);

// The memory resources of a structure older than format 15 rewritten in the new one ('mem!'
// -2 and -3 kept within their bounds, -5, -6 and -8 set).
void AdjustOldMemorySettings(const VOldResourceContainer& inSource, MacResourceFork& ioNew);

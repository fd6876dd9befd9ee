#pragma once

// The user's trash in the freedesktop.org Trash layout: items go to
// "files", each with a ".trashinfo" record of where it came from and when.

#include "platform/base/VFilePath.h"

namespace ulmo {

// Moves a file or folder to the trash: the home trash ($XDG_DATA_HOME/Trash) when the item is
// on the same volume, else the volume's own ".Trash-<uid>" folder.
[[nodiscard]] VError MoveToUserTrash(const VFilePath& inPath);

// The home trash folder.
bool GetHomeTrashPath(VFilePath& outPath);

} // namespace ulmo

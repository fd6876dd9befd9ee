#pragma once

// The pictures plug-ins hold: made by the picture and clipboard selectors, owned by the
// plug-in until it deletes them (620). Only these addresses are taken as pictures.

#include "platform/paint/VPicture.h"

#include <memory>

// Keeps the picture as the plug-in's; its address for the block.
ulmo::VPicture* AdoptPluginPicture(std::unique_ptr<ulmo::VPicture> inPicture);
// The picture at the address when it is a plug-in's live picture; null otherwise.
ulmo::VPicture* FindPluginPicture(const void* inAddress);
// Deletes a plug-in's live picture; anything else is left alone.
void DeletePluginPicture(const void* inAddress);

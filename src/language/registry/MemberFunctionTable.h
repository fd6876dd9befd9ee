#pragma once

// The native member functions of collections: each name and prototype line becomes a
// member function of the catalogue, bound to its body where the body is written.

class VLegacyLanguage;

void RegisterMemberFunctions(VLegacyLanguage& ioCatalog);

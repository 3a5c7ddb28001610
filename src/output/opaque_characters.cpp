/*
 * Defines the one shared queue; two equal null ends make it empty.
 */
#include "opaque_characters.h"

OpaqueCharacters opaqueCharacters;

void resetOpaqueCharacters()
{
    opaqueCharacters = {nullptr, nullptr};
}

/*
 * Pins the module by an address inside it, so no later FreeLibrary can unload it.
 */
#include "platform/ModulePin.h"

#include <windows.h>

namespace orvane::platform
{

void keepModuleLoaded()
{
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        reinterpret_cast<LPCWSTR> (&keepModuleLoaded), &module);
}

} // namespace orvane::platform

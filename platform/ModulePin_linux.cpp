#include "platform/ModulePin.h"

#include <dlfcn.h>

namespace orvane::platform
{

void keepModuleLoaded()
{
    // Marks the already loaded object as never to be unloaded; the handle is not closed.
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&keepModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace orvane::platform

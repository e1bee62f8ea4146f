/*
 * Keeps the single registered startup loader in an atomic so any thread may set or read it; null
 * means none is registered.
 */
#include "StartupState.h"

#include <atomic>

namespace StartupState
{
namespace
{
    std::atomic<Loader> registeredLoader { nullptr };
}

void setLoader (Loader loader) noexcept { registeredLoader.store (loader); }

Loader getLoader() noexcept { return registeredLoader.load(); }
}   // namespace StartupState

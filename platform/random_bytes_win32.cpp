#include "platform/random_bytes.h"

#include <windows.h>

#include <bcrypt.h>

bool randomBytes(unsigned char* bytes, std::size_t count, std::string* why)
{
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) {
        *why = "the system's random source failed (status " +
               std::to_string(static_cast<unsigned long>(status)) + ")";
        return false;
    }
    return true;
}

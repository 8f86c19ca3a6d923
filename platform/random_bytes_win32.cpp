#include "platform/random_bytes.h"

#include <windows.h>

#include <ntsecapi.h>

bool randomBytes(unsigned char* bytes, std::size_t count, std::string* why)
{
    // RtlGenRandom (advapi32's SystemFunction036): the system's generator
    // that rand_s and the CryptoAPI draw from.
    if (!RtlGenRandom(bytes, static_cast<ULONG>(count))) {
        *why = "the system's random source failed";
        return false;
    }
    return true;
}

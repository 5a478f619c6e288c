#pragma once

// The codes of file operations: the error a file object or the durable writer holds after a
// failure, and the result code the loader nodes and the save code hand on.

#include <cstdint>

// Error codes held after a failed step.
enum FileError : int32_t {
    kFileErrorNone = 0,
    kFileErrorOpen = 1,
    kFileErrorRead = 2,
    kFileErrorWrite = 3,
    kFileErrorDelete = 4,
    kFileErrorSeek = 5,
    kFileErrorOutOfMemory = 6,
    kFileErrorWriteProtected = 7,
    kFileErrorAccessDenied = 8,
    kFileErrorNotFound = 9,
};

// Result codes handed to loader nodes and the save code.
enum FileResult : int32_t {
    kFileResultSuccess = 0,
    kFileResultMissing = 1,
    kFileResultWriteProtected = 7,
    kFileResultReadError = 8,
    kFileResultOutOfMemory = 10,
    kFileResultOther = 14,
};

// The result code of an error code; unknown errors are "any other failure".
constexpr int32_t FileResultForError(int32_t error) {
    switch (error) {
        case kFileErrorNone:
            return kFileResultSuccess;
        case kFileErrorOpen:
        case kFileErrorNotFound:
            return kFileResultMissing;
        case kFileErrorRead:
        case kFileErrorAccessDenied:
            return kFileResultReadError;
        case kFileErrorOutOfMemory:
            return kFileResultOutOfMemory;
        case kFileErrorWriteProtected:
            return kFileResultWriteProtected;
        default:
            return kFileResultOther;
    }
}

#include "src/multimedia/dshowflt/common/system/files.h"

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/system/last_error.h"
#include "src/multimedia/dshowflt/common/system/text.h"

BOOL FileExists(const char* path) {
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL FileExistsW(const wchar_t* path) {
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

HRESULT WriteNewFile(const char* path, const void* data, DWORD size) {
    if (!path || (!data && size > 0)) return E_POINTER;
    const UniqueHandle file = AdoptFileHandle(CreateFileA(
        path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), data, size, &written, nullptr)) {
        return HResultFromLastError();
    }
    return written == size ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

const char* MakeTimeStampedName(const char* prefix, const char* suffix) {
    thread_local TextRing<4, MAX_PATH> names;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FormatText(names.Next(), "%s%02d_%02d_%02d_%03d%s", prefix ? prefix : "", now.wHour,
                      now.wMinute, now.wSecond, now.wMilliseconds, suffix ? suffix : "");
}

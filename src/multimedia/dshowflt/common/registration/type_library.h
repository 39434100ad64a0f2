// Registration of the type library that a module carries as a resource.
#pragma once

#include <windows.h>

// With `showMessages`, a failure is also shown in a message box.
HRESULT WINAPI Z_RegisterTypeLibrary(const wchar_t* path, BOOL showMessages);
HRESULT WINAPI RegisterModuleTypeLibrary(HMODULE module, BOOL showMessages);

// Removes version 1.0 of the library, for the processor that this code is built for.
HRESULT UnregisterModuleTypeLibrary(REFGUID libraryId);

// Windows functions that not every supported version has. Each pointer is null where the function is missing.
#pragma once

#include <windows.h>

struct BlendFunctions {
    decltype(&::AlphaBlend) AlphaBlend;
    decltype(&::TransparentBlt) TransparentBlt;
    decltype(&::GradientFill) GradientFill;
};

const BlendFunctions& MsImg();
bool MsImgLoaded();

struct TouchFunctions {
    decltype(&::CloseGestureInfoHandle) CloseGestureInfoHandle;
    decltype(&::GetGestureInfo) GetGestureInfo;
    decltype(&::GetGestureConfig) GetGestureConfig;
    decltype(&::SetGestureConfig) SetGestureConfig;
    decltype(&::PhysicalToLogicalPoint) PhysicalToLogicalPoint;

    decltype(&::GetPointerInfo) GetPointerInfo;
    decltype(&::GetPointerPenInfo) GetPointerPenInfo;
    decltype(&::GetPointerTouchInfo) GetPointerTouchInfo;
    decltype(&::GetPointerFrameInfo) GetPointerFrameInfo;
    decltype(&::GetPointerInfoHistory) GetPointerInfoHistory;
    decltype(&::GetPointerType) GetPointerType;
    decltype(&::IsMouseInPointerEnabled) IsMousePointerEnabled;
    decltype(&::EnableMouseInPointer) EnableMouseInPointer;
    decltype(&::RegisterPointerInputTarget) RegisterPointerInputTarget;
};

// Gestures exist from Windows 7 on, pointers from Windows 8 on. The functions are looked up by their exported names in
// `user`, which is the loaded USER32 unless another module is given.
TouchFunctions TouchFunctionsOf(int windowsVersion, HMODULE user = GetModuleHandleA("USER32.DLL"));

// Those of the running system.
TouchFunctions& Touch();

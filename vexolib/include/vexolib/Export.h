// Marks what the shared library exports; everything else stays hidden.
#pragma once

#if defined(_WIN32)
#if defined(VEXOLIB_BUILDING)
#define VEXOLIB_API __declspec(dllexport)
#elif defined(VEXOLIB_STATIC)
#define VEXOLIB_API
#else
#define VEXOLIB_API __declspec(dllimport)
#endif
#else
#define VEXOLIB_API __attribute__((visibility("default")))
#endif

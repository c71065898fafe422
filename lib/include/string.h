// The routines of the standard header that the image needs: it is linked with no C library.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memchr(const void* block, int value, size_t size);
int memcmp(const void* left, const void* right, size_t size);
void* memcpy(void* destination, const void* source, size_t size);
void* memmove(void* destination, const void* source, size_t size);
void* memset(void* block, int value, size_t size);

int strcmp(const char* left, const char* right);
size_t strlen(const char* text);
int strncmp(const char* left, const char* right, size_t limit);
size_t strnlen(const char* text, size_t limit);
char* strrchr(const char* text, int value);
char* strstr(const char* text, const char* part);

#ifdef __cplusplus
}
#endif

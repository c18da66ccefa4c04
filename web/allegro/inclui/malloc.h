// Emscripten's <malloc.h> leaves out malloc_trim, which its allocator
// (dlmalloc) defines: declared here for the game's menu.
#ifndef CROMAVEL_WEB_MALLOC_H
#define CROMAVEL_WEB_MALLOC_H

#include_next <malloc.h>

#ifdef __cplusplus
extern "C" {
#endif
int malloc_trim(size_t pad);
#ifdef __cplusplus
}
#endif

#endif

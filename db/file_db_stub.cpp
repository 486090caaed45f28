// Placeholder bodies for the file database and debug output while they are being built; this
// file goes away when the real modules land. Every open fails and every text is discarded.
#include "db/debug.h"
#include "db/file_db.h"

int debug_printf(const char*, ...) { return -1; }
fdb_handle fdb_init(const char*, const char*, const char*) { return FDB_NONE; }
void fdb_close_all() {}
void fdb_set_allocator(fdb_alloc_fn, fdb_strdup_fn, fdb_free_fn) {}
fdb_stream* fdb_fopen(const char*, const char*) { return nullptr; }
int fdb_fclose(fdb_stream*) { return -1; }
char* fdb_fgets(char*, int32_t, fdb_stream*) { return nullptr; }
int fdb_fputs(const char*, fdb_stream*) { return -1; }
int fdb_close(fdb_handle) { return -1; }
int fdb_feof(fdb_stream*) { return 1; }
int fdb_read_whole(const char*, void*) { return -1; }
int32_t fdb_filelength(fdb_stream*) { return -1; }

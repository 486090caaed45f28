// The line reader of the file lists.
#include "app/file_list.h"

#include <cstring>

int file_list_next(fdb_stream* list, char* line, bool* whole) {
    // A filler that no line ends with: after the read, the last zero byte of the buffer is the
    // one that ends what was read, whatever NUL bytes the line itself held.
    memset(line, 0xFF, FILE_LIST_LINE_SIZE);
    if (fdb_feof(list) == 1 || !fdb_fgets(line, FILE_LIST_LINE_SIZE, list)) return 0;
    size_t length = FILE_LIST_LINE_SIZE - 1;
    while (length > 0 && line[length] != 0) length--;
    bool fits = memchr(line, 0, length) == nullptr;
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = 0;
    } else if (length == FILE_LIST_LINE_SIZE - 1) {
        // The buffer is full: a line of exactly 259 characters has only its line feed left.
        int next = fdb_fgetc(list);
        if (next >= 0 && next != '\n') {
            fits = false;
            while (next >= 0 && next != '\n') next = fdb_fgetc(list);
        }
    }
    *whole = fits;
    return 1;
}

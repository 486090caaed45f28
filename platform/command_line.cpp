// Splitting a Windows command line into arguments (see command_line.h).
#include "platform/command_line.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

} // namespace

int command_line_split(const char* text, char* buffer, size_t buffer_size, char** arguments,
                       int max_arguments) {
    size_t used = 0;
    int count = 0;
    const char* c = text;
    for (;;) {
        while (is_space(*c)) c++;
        if (!*c) return count;
        if (count >= max_arguments) return -1;
        arguments[count++] = buffer + used;
        bool quoted = false;
        while (*c && (quoted || !is_space(*c))) {
            size_t backslashes = 0;
            while (*c == '\\') {
                backslashes++;
                c++;
            }
            // This step writes the kept backslashes and at most one character; room for the
            // argument's terminating zero stays reserved.
            size_t kept = *c == '"' ? backslashes / 2 : backslashes;
            bool literal_quote = *c == '"' && (backslashes % 2 == 1 || (quoted && c[1] == '"'));
            bool writes_char = *c && (*c == '"' ? literal_quote : quoted || !is_space(*c));
            if (used + kept + (writes_char ? 1 : 0) + 1 > buffer_size) return -1;
            for (size_t i = 0; i < kept; i++) buffer[used++] = '\\';
            if (*c == '"') {
                if (literal_quote) {
                    buffer[used++] = '"';
                    c += backslashes % 2 == 1 ? 1 : 2;
                } else {
                    quoted = !quoted;
                    c++;
                }
            } else if (writes_char) {
                buffer[used++] = *c++;
            }
        }
        buffer[used++] = 0;
    }
}

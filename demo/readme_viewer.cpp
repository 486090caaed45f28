// The demo product's follow-up program on Windows: prints the read-me of the medium, as the
// shell script readme.exe does on Linux. The installer starts it from the medium's folder after
// a completed installation ("End" "Run" of the demo's settings).
#include <cstdio>

int main() {
    FILE* file = fopen("files\\readme.txt", "rb");
    if (!file) {
        fprintf(stderr, "readme.exe: files\\readme.txt is missing from the medium\n");
        return 1;
    }
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0) fwrite(block, 1, count, stdout);
    fclose(file);
    return 0;
}

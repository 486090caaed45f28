// Writes the demo product's palette as 768 bytes of 8-bit red, green, blue triples, for
// makepal --raw: black at 0, a grey ramp, a blue-to-teal ramp for the product's look, warm
// accents for highlights, and a 6 × 6 × 6 colour cube for pictures.
#include <cstdio>
#include <cstdint>

namespace {

constexpr int GREYS = 16;      // indices 1 to 16
constexpr int BLUES = 15;      // 17 to 31
constexpr int CUBE_FIRST = 40;  // warm accents 32 to 39, then the cube to 255

uint8_t mix(int from, int to, int step, int steps) {
    return uint8_t(from + (to - from) * step / (steps - 1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: demo_palette OUT.raw\n", stderr);
        return 2;
    }
    uint8_t palette[256][3] = {};
    for (int i = 0; i < GREYS; i++) {
        uint8_t v = mix(16, 255, i, GREYS);
        palette[1 + i][0] = palette[1 + i][1] = palette[1 + i][2] = v;
    }
    // From deep navy through the product blue to a pale teal.
    for (int i = 0; i < BLUES; i++) {
        palette[17 + i][0] = mix(4, 170, i, BLUES);
        palette[17 + i][1] = mix(16, 240, i, BLUES);
        palette[17 + i][2] = mix(56, 250, i, BLUES);
    }
    const uint8_t warm[8][3] = {{255, 214, 72},  {255, 176, 32}, {240, 128, 16}, {216, 72, 24},
                                {176, 32, 32},   {128, 24, 40},  {255, 236, 160}, {200, 160, 96}};
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++) palette[32 + i][k] = warm[i][k];
    for (int i = 0; i < 216; i++) {
        palette[CUBE_FIRST + i][0] = uint8_t(51 * (i / 36));
        palette[CUBE_FIRST + i][1] = uint8_t(51 * (i / 6 % 6));
        palette[CUBE_FIRST + i][2] = uint8_t(51 * (i % 6));
    }
    FILE* file = fopen(argv[1], "wb");
    if (!file) {
        fprintf(stderr, "demo_palette: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = fwrite(palette, 1, sizeof palette, file) == sizeof palette;
    ok = fclose(file) == 0 && ok;
    if (!ok) fprintf(stderr, "demo_palette: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}

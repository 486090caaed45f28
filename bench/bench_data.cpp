// Benchmark inputs. The text imitates prose: words from a small vocabulary with spaces,
// punctuation and line ends, so that it packs about as well as real resource text files. The
// program-like bytes imitate an executable: machine code, tables of little-endian words, zero
// padding and strings.
#include "bench/bench_data.h"

#include <cstring>
#include <random>

// The static lambda builds the text once, on the first call, and later calls share it; the fixed
// seed gives the same bytes on every run.
const std::vector<uint8_t>& bench_text() {
    static const std::vector<uint8_t> text = [] {
        static const char* const WORDS[] = {
            "the",     "installer", "copies",  "files",   "into",     "a",       "folder",  "and",
            "records", "every",     "step",    "of",      "its",      "work",    "window",  "palette",
            "game",    "drive",     "select",  "type",    "program",  "group",   "space",   "free",
            "setup",   "uninstall", "registry", "key",    "value",    "font",    "image",   "colour",
            "with",    "for",       "is",      "on",      "from",     "when",    "this",    "that"};
        std::mt19937 random(42);
        std::vector<uint8_t> out;
        // A pass can go past BENCH_SIZE by at most one word plus two bytes, which the extra 16
        // bytes cover; resize then trims to exactly BENCH_SIZE.
        out.reserve(BENCH_SIZE + 16);
        while (out.size() < BENCH_SIZE) {
            const char* word = WORDS[random() % (sizeof WORDS / sizeof *WORDS)];
            out.insert(out.end(), word, word + strlen(word));
            // Of every twenty words, about one ends in ".\n", one in ", " and the rest in a single
            // space.
            unsigned r = random() % 20;
            if (r == 0) out.push_back('.');
            if (r == 1) out.push_back(',');
            out.push_back(r == 0 ? '\n' : ' ');
        }
        out.resize(BENCH_SIZE);
        return out;
    }();
    return text;
}

// Built once on the first call in the same way, with its own fixed seed.
const std::vector<uint8_t>& bench_binary() {
    static const std::vector<uint8_t> binary = [] {
        // Instruction shapes: fixed opcode bytes, then 0, 1 or 4 operand bytes.
        static const struct {
            uint8_t bytes[3];
            // `length` is how many of `bytes` are used; `operand` is how many random operand bytes
            // follow.
            int length, operand;
        } CODE[] = {{{0x55}, 1, 0},       {{0x89, 0xE5}, 2, 0}, {{0x8B, 0x45}, 2, 1}, {{0x89, 0x45}, 2, 1},
                    {{0xE8}, 1, 4},       {{0xC3}, 1, 0},       {{0x83, 0xEC}, 2, 1}, {{0x48, 0x8B, 0x05}, 3, 4},
                    {{0x0F, 0x84}, 2, 4}, {{0x74}, 1, 1},       {{0x31, 0xC0}, 2, 0}, {{0x5D}, 1, 0},
                    {{0xFF, 0x15}, 2, 4}, {{0x8D, 0x4D}, 2, 1}, {{0x50}, 1, 0},       {{0xC7, 0x45}, 2, 1}};
        static const char* const STRINGS[] = {"Could not open %s", "install.dat", "setup.ini", "Program Files",
                                              "error %d", "SOFTWARE\\Product", "kernel", "user", "CreateFileA",
                                              "ReadFile", "WriteFile", "CloseHandle", "GetLastError"};
        std::mt19937 random(99);
        std::vector<uint8_t> out;
        out.reserve(BENCH_SIZE + 64);
        auto word = [&out](uint32_t value) {
            for (int k = 0; k < 4; k++) out.push_back(uint8_t(value >> (8 * k)));
        };
        while (out.size() < BENCH_SIZE) {
            // Out of 16 draws, 10 give a run of 200 instructions, 3 a table of 64 words, 1 a
            // stretch of zero padding and 2 a run of strings.
            unsigned section = random() % 16;
            if (section < 10) {
                for (int i = 0; i < 200; i++) {
                    const auto& op = CODE[random() % (sizeof CODE / sizeof *CODE)];
                    out.insert(out.end(), op.bytes, op.bytes + op.length);
                    // Three times in four a one-byte operand is a multiple of 4 below 64;
                    // otherwise it is any byte.
                    if (op.operand == 1) out.push_back(uint8_t(random() % 4 ? (random() % 16) * 4 : random()));
                    // Half the four-byte operands are below 4096; the rest are the unsigned wrap
                    // of a value above -4096.
                    if (op.operand == 4) word(random() % 2 ? random() % 4096 : 0u - random() % 4096);
                }
            } else if (section < 13) {
                // Two words in three are below 256; the rest are a fixed base plus a multiple of 4
                // below 262144.
                for (int i = 0; i < 64; i++) word(random() % 3 ? random() % 256 : 0x00400000u + (random() % 65536) * 4);
            } else if (section < 14) {
                // Between 16 and 512 zero bytes, in steps of 16.
                out.insert(out.end(), 16 * (1 + random() % 32), 0);
            } else {
                for (int i = 0; i < 20; i++) {
                    const char* text = STRINGS[random() % (sizeof STRINGS / sizeof *STRINGS)];
                    // strlen + 1 keeps each string's terminating zero.
                    out.insert(out.end(), text, text + strlen(text) + 1);
                }
            }
        }
        // Trims whatever the last section added past BENCH_SIZE.
        out.resize(BENCH_SIZE);
        return out;
    }();
    return binary;
}

const std::vector<uint8_t>& bench_noise() {
    static const std::vector<uint8_t> noise = [] {
        std::mt19937 random(7);
        std::vector<uint8_t> out(BENCH_SIZE);
        // Each byte is the low 8 bits of a 32-bit draw, so the data has no structure to pack.
        for (uint8_t& byte : out) byte = uint8_t(random());
        return out;
    }();
    return noise;
}

// Benchmark inputs. The text imitates prose: words from a small vocabulary with spaces,
// punctuation and line ends, so that it packs about as well as real resource text files.
#include "bench/bench_data.h"

#include <cstring>
#include <random>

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
        out.reserve(BENCH_SIZE + 16);
        while (out.size() < BENCH_SIZE) {
            const char* word = WORDS[random() % (sizeof WORDS / sizeof *WORDS)];
            out.insert(out.end(), word, word + strlen(word));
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

const std::vector<uint8_t>& bench_noise() {
    static const std::vector<uint8_t> noise = [] {
        std::mt19937 random(7);
        std::vector<uint8_t> out(BENCH_SIZE);
        for (uint8_t& byte : out) byte = uint8_t(random());
        return out;
    }();
    return noise;
}
